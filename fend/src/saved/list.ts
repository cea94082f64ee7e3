// The Saved tab's list: names, ordering, search, the quick set choice and the
// quick-mode window size. Plain functions so tests drive them without a page.
import type { SavedEntry, SortKey } from "../model/savedState";
import type { Tab } from "../model/mainState";
import { baseName, lastComponent } from "../base/paths";

export type SetKind = "filter" | "group";

export interface ListedEntry {
  kind: SetKind;
  entry: SavedEntry;
  /** The entry's full path (entries without one are never listed). */
  name: string;
}

const entryName = (e: SavedEntry): string => (typeof e.name === "string" ? e.name : "");

export type NamedEntry = SavedEntry & { name: string };

/** The entries with a path; the others are never listed or offered. */
export const namedEntries = (list: SavedEntry[]): NamedEntry[] =>
  list.filter((e): e is NamedEntry => typeof e.name === "string" && e.name !== "");

let collator: Intl.Collator | undefined;
/** Name order of the runtime's locale. */
function localeCompare(a: string, b: string): number {
  collator ??= new Intl.Collator();
  return collator.compare(a, b);
}

/** A copy ordered by file name in the locale's order. */
export function sortByFileName(entries: SavedEntry[]): SavedEntry[] {
  return [...entries].sort((a, b) => localeCompare(lastComponent(entryName(a)), lastComponent(entryName(b))));
}

export interface SortInfo { key: SortKey; long: string; short: string }

/** The orders in the order the sort button steps through them. */
const SORTS: SortInfo[] = [
  { key: "none", long: "Original order", short: "Original" },
  { key: "nameAsc", long: "Name A → Z", short: "A-Z" },
  { key: "nameDesc", long: "Name Z → A", short: "Z-A" },
  { key: "createdAsc", long: "Created oldest first", short: "Oldest" },
  { key: "createdDesc", long: "Created newest first", short: "Newest" },
  { key: "filtersFirst", long: "Filter files first", short: "Filter" },
  { key: "groupsFirst", long: "Group files first", short: "Group" },
];

export const sortInfo = (key: SortKey): SortInfo => SORTS.find((s) => s.key === key) ?? SORTS[0];

export function nextSort(key: SortKey): SortKey {
  const at = SORTS.findIndex((s) => s.key === key);
  return SORTS[(at + 1) % SORTS.length].key;
}

const created = (e: SavedEntry): number => (typeof e.created_at === "number" ? e.created_at : 0);

/**
 * The entries the list shows: matching filter sets, then matching group sets,
 * then ordered by the chosen key. Array sort is stable, so ties keep that order.
 */
export function visibleEntries(
  filterSets: SavedEntry[],
  groupSets: SavedEntry[],
  search: string,
  sort: SortKey,
): ListedEntry[] {
  const needle = search.toLowerCase();
  const pick = (list: SavedEntry[], kind: SetKind): ListedEntry[] =>
    namedEntries(list)
      .filter((e) => lastComponent(e.name).toLowerCase().includes(needle))
      .map((e) => ({ kind, entry: e, name: e.name }));
  const all = [...pick(filterSets, "filter"), ...pick(groupSets, "group")];
  const byName = (a: ListedEntry, b: ListedEntry) => localeCompare(baseName(a.name), baseName(b.name));
  switch (sort) {
    case "nameAsc":
      return all.sort(byName);
    case "nameDesc":
      return all.sort((a, b) => byName(b, a));
    case "createdAsc":
      return all.sort((a, b) => created(a.entry) - created(b.entry));
    case "createdDesc":
      return all.sort((a, b) => created(b.entry) - created(a.entry));
    case "groupsFirst":
      return all.sort((a, b) => (a.kind === b.kind ? 0 : a.kind === "group" ? -1 : 1));
    case "none":
    case "filtersFirst":
    default:
      return all;
  }
}

/**
 * The set quick apply uses after the lists load: the first filter set as the
 * processor listed them, else the first group set of the sorted list, else the
 * current choice.
 */
export function pickQuickSet(filterSetsReceived: SavedEntry[], sortedGroupSets: SavedEntry[], current: string): string {
  const first = (list: SavedEntry[]) => (list.length > 0 && typeof list[0].name === "string" ? list[0].name : undefined);
  return first(filterSetsReceived) ?? first(sortedGroupSets) ?? current;
}

export const QUICK_WIDTH = 620;
const QUICK_EXPANDED_HEIGHT = 560;

/** The quick panel's height when none is given, by the operating system's name. */
export function quickHeight(os: string): number {
  if (os === "macos") return 250;
  if (os === "windows") return 237;
  return 240;
}

/**
 * Whether quick mode wants the window resized now: undefined when not (quick
 * mode off or another tab), else the height to ask for (null for the default).
 */
export function quickSizeWanted(quickMode: boolean, activeTab: Tab, expandedCount: number): number | null | undefined {
  if (!quickMode || activeTab !== "saved") return undefined;
  return expandedCount > 0 ? QUICK_EXPANDED_HEIGHT : null;
}
