// Stroke icons on a 24 by 24 grid in the current text colour.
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

const box = <rect x="4" y="4" width="16" height="16" rx="2" />;
export const FileIcon = (p: IconProps) => svg(box, p);
export const SettingsIcon = (p: IconProps) => svg(box, p);
export const FolderIcon = (p: IconProps) => svg(box, p);
export const EditIcon = (p: IconProps) => svg(box, p);
export const DeleteIcon = (p: IconProps) => svg(box, p);
export const BackIcon = (p: IconProps) => svg(box, p);
export const CloseIcon = (p: IconProps) => svg(box, p);
export const ResetIcon = (p: IconProps) => svg(box, p);
export const SaveIcon = (p: IconProps) => svg(box, p);
export const ApplyIcon = (p: IconProps) => svg(box, p);
export const FiltersIcon = (p: IconProps) => svg(box, p);
export const NewColumnIcon = (p: IconProps) => svg(box, p);
export const SearchIcon = (p: IconProps) => svg(box, p);
export const SavedSetsIcon = (p: IconProps) => svg(box, p);
export const GroupIcon = (p: IconProps) => svg(box, p);
export const SortIcon = (p: IconProps) => svg(box, p);
export const LanguageIcon = (p: IconProps) => svg(box, p);
export const TriangleUpIcon = (p: IconProps) => svg(<path d="M12 6l7 12H5z" />, p, true);
export const TriangleDownIcon = (p: IconProps) => svg(<path d="M12 18L5 6h14z" />, p, true);
