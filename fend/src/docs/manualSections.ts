// The manual's contents: every section and subsection in reading order, with
// the anchor its link leads to and the number shown before its title.

export interface ManualSection {
  anchor: string;
  /** "1", "3.2", ... */
  number: string;
  /** Key of the title under "manual." */
  navKey: string;
}

export const manualSections: readonly ManualSection[] = [
  { anchor: "getting-started", number: "1", navKey: "nav.gettingStarted" },
  { anchor: "installation", number: "1.1", navKey: "nav.installation" },
  { anchor: "interface", number: "2", navKey: "nav.interface" },
  { anchor: "menu-bar", number: "2.1", navKey: "nav.menuBar" },
  { anchor: "main-window", number: "2.2", navKey: "nav.mainWindow" },
  { anchor: "features", number: "3", navKey: "nav.features" },
  { anchor: "filters-guide", number: "3.1", navKey: "nav.filtersGuide" },
  { anchor: "nc-guide", number: "3.2", navKey: "nav.ncGuide" },
  { anchor: "filter-sets", number: "3.3", navKey: "nav.filterSets" },
  { anchor: "group-settings", number: "3.4", navKey: "nav.groupSettings" },
  { anchor: "preview-modes", number: "3.5", navKey: "nav.previewModes" },
  { anchor: "tvl-files", number: "3.6", navKey: "nav.tvlFiles" },
  { anchor: "troubleshooting", number: "4", navKey: "nav.troubleshooting" },
  { anchor: "faq", number: "5", navKey: "nav.faq" },
  { anchor: "privacy", number: "6", navKey: "nav.privacy" },
];

export function isSubsection(s: ManualSection): boolean {
  return s.number.includes(".");
}

/** The number as the contents show it: "1. " for a section, "3.2 " for a subsection. */
export function contentsNumber(s: ManualSection): string {
  return isSubsection(s) ? `${s.number} ` : `${s.number}. `;
}

export function sectionByNumber(number: string): ManualSection | undefined {
  return manualSections.find((s) => s.number === number);
}

