// Saved tab state: the two set lists, the quick row, search, order, expanded
// entries and the rename field.
import type { SaveType } from "./mainState";

export interface SavedEntry {
  name?: string;
  created_at?: number;
  data?: Record<string, unknown>;
}

export type SortKey = "none" | "nameAsc" | "nameDesc" | "createdAsc" | "createdDesc" | "filtersFirst" | "groupsFirst";

export interface RenameTarget { path: string; kind: "filter" | "group" }

export interface SavedState {
  filterSets: SavedEntry[];
  groupSets: SavedEntry[];
  quickSetPath: string;
  quickSaveName: string;
  quickSaveType: SaveType;
  savedSearch: string;
  savedSort: SortKey;
  expanded: string[];
  renameTarget: RenameTarget | null;
  renameText: string;
  renameCancelled: boolean;
  /** A rename request is out: further commits wait for its answer. */
  renameBusy: boolean;
}

export const initialSavedState = (): SavedState => ({
  filterSets: [],
  groupSets: [],
  quickSetPath: "",
  quickSaveName: "",
  quickSaveType: "csv",
  savedSearch: "",
  savedSort: "createdDesc",
  expanded: [],
  renameTarget: null,
  renameText: "",
  renameCancelled: false,
  renameBusy: false,
});
