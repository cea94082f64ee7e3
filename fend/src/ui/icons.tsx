// Stroke icons on a 24 by 24 grid (stroke 2, round caps and joins) in the
// current text colour, 16 pixels unless a size is given.
import type { ReactNode } from "react";

export interface IconProps { size?: number; className?: string }

function svg(children: ReactNode, { size = 16, className }: IconProps, filled = false) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" className={className} aria-hidden="true"
      fill={filled ? "currentColor" : "none"} stroke={filled ? "none" : "currentColor"}
      strokeWidth={2} strokeLinecap="round" strokeLinejoin="round">
      {children}
    </svg>
  );
}

const sheet = "M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z";

export const FileIcon = (p: IconProps) => svg(<><path d={sheet} /><path d="M14 3v5h5" /><path d="M9 13h6M9 17h4" /></>, p);

// A sun: a disc and eight rays.
export const SettingsIcon = (p: IconProps) => svg(
  <>
    <circle cx="12" cy="12" r="4" />
    <path d="M12 2v2M12 20v2M2 12h2M20 12h2M4.93 4.93l1.41 1.41M17.66 17.66l1.41 1.41M4.93 19.07l1.41-1.41M17.66 6.34l1.41-1.41" />
  </>, p);

export const FolderIcon = (p: IconProps) => svg(
  <path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" />, p);

export const EditIcon = (p: IconProps) => svg(
  <>
    <path d="M12 4H6a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-6" />
    <path d="M18.5 2.5a2.12 2.12 0 0 1 3 3L12 15l-4 1 1-4z" />
  </>, p);

export const DeleteIcon = (p: IconProps) => svg(
  <>
    <path d="M3 6h18" />
    <path d="M8 6V4a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2" />
    <path d="M19 6l-1 14a2 2 0 0 1-2 2H8a2 2 0 0 1-2-2L5 6" />
    <path d="M10 11v6M14 11v6" />
  </>, p);

// Back turns left, close turns right.
export const BackIcon = (p: IconProps) => svg(
  <><path d="M9 14L4 9l5-5" /><path d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11" /></>, p);

export const CloseIcon = (p: IconProps) => svg(
  <><path d="M15 14l5-5-5-5" /><path d="M20 9H9.5a5.5 5.5 0 0 0 0 11H13" /></>, p);

// An open circle with an arrow, and a dot in the middle.
export const ResetIcon = (p: IconProps) => svg(
  <>
    <path d="M3 12a9 9 0 1 0 2.64-6.36L3 8" />
    <path d="M3 3v5h5" />
    <circle cx="12" cy="12" r="1" fill="currentColor" />
  </>, p);

export const SaveIcon = (p: IconProps) => svg(
  <><path d="M12 3v12" /><path d="M7 10l5 5 5-5" /><path d="M5 21h14" /></>, p);

// Rays round a small centre.
export const ApplyIcon = (p: IconProps) => svg(
  <>
    <circle cx="12" cy="12" r="2" />
    <path d="M12 3v3M12 18v3M3 12h3M18 12h3M5.64 5.64l2.12 2.12M16.24 16.24l2.12 2.12M5.64 18.36l2.12-2.12M16.24 7.76l2.12-2.12" />
  </>, p);

export const FiltersIcon = (p: IconProps) => svg(
  <><path d="M3 6h14M3 12h10M3 18h7" /><path d="M18 13v8M14 17h8" /></>, p);

export const NewColumnIcon = (p: IconProps) => svg(
  <><rect x="3" y="3" width="8" height="18" rx="2" /><path d="M3 9h8M3 15h8" /><path d="M17 9v6M14 12h6" /></>, p);

// A file with a magnifier.
export const SearchIcon = (p: IconProps) => svg(
  <>
    <path d="M11 21H7a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h7l5 5v3" />
    <path d="M14 3v5h5" />
    <circle cx="16" cy="16" r="3" />
    <path d="M18.2 18.2L21 21" />
  </>, p);

// Two stacked files.
export const SavedSetsIcon = (p: IconProps) => svg(
  <>
    <path d="M15 2H10a2 2 0 0 0-2 2v11a2 2 0 0 0 2 2h8a2 2 0 0 0 2-2V7z" />
    <path d="M15 2v5h5" />
    <path d="M4 8v12a2 2 0 0 0 2 2h8" />
  </>, p);

// Blocks and lines.
export const GroupIcon = (p: IconProps) => svg(
  <>
    <rect x="3" y="3" width="7" height="7" rx="1" />
    <rect x="3" y="14" width="7" height="7" rx="1" />
    <path d="M14 5h7M14 9h5M14 16h7M14 20h5" />
  </>, p);

export const SortIcon = (p: IconProps) => svg(
  <><path d="M3 6h10M3 12h7M3 18h4" /><path d="M18 4v16" /><path d="M14 16l4 4 4-4" /></>, p);

// A globe.
export const LanguageIcon = (p: IconProps) => svg(
  <>
    <circle cx="12" cy="12" r="10" />
    <path d="M2 12h20" />
    <path d="M12 2a15.3 15.3 0 0 1 4 10 15.3 15.3 0 0 1-4 10 15.3 15.3 0 0 1-4-10 15.3 15.3 0 0 1 4-10z" />
  </>, p);

export const TriangleUpIcon = (p: IconProps) => svg(<path d="M12 6l7 12H5z" />, p, true);
export const TriangleDownIcon = (p: IconProps) => svg(<path d="M12 18L5 6h14z" />, p, true);
