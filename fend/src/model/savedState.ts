// Saved tab state: the two set lists, the quick row, search, order, expanded
// entries and the rename field.
import type { SaveType } from "./mainState";
import { isObj, type Obj } from "../base/values";

export interface SavedEntry {
  name?: string;
  created_at?: number;
  data?: Record<string, unknown>;
}

/** The set's JSON object when it can be replayed (not missing, not an unreadable file). */
export function usableData(entry: SavedEntry): Obj | undefined {
  const d: unknown = entry.data;
  return isObj(d) && !("error" in d) ? d : undefined;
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
  /** The text of the last commit, refused: the field stays open, and leaving it with this text cancels. */
  renameRefused: string | null;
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
  renameRefused: null,
  renameBusy: false,
});
