// The page's own state groups: file, counts and previews, saving, screen.
// The tabs' groups sit beside this one; the page store joins them.
import type { SaveType } from "../base/saveTypes";

export type Cell = unknown;
export type RowObject = Record<string, Cell>;
export interface DataPreview {
  columns?: string[];
  rows?: RowObject[];
  start?: number;
  total?: number;
}
export type View = "filtered" | "grouped";
export type RowMode = "peek" | "head" | "tail" | "full";
export { SAVE_TYPES, type SaveType } from "../base/saveTypes";
export type Tab = "filters" | "group" | "saved";

export interface SliceCache {
  head: RowObject[];
  tail: RowObject[];
  full: RowObject[];
  fullStart: number;
  fullTotal: number;
}
export const emptySliceCache = (): SliceCache => ({ head: [], tail: [], full: [], fullStart: 0, fullTotal: 0 });

export interface MainState {
  // File
  masterPath: string | null;
  sheetNames: string[];
  activeSheet: string;
  columns: string[];
  loadedRowCount: number;
  headerRow: number;
  /** A header row typed and waiting to be sent; null when none waits. */
  headerRowAsked: number | null;
  /** The selected columns in the order chosen (the processor's selection once applied). */
  selectedCols: string[];
  // Counts and previews
  stats: number[];
  preview: DataPreview | null;
  filteredPreview: DataPreview | null;
  filteredStats: number[];
  groupedPreview: DataPreview | null;
  groupedStats: number[];
  previewView: View;
  rowMode: RowMode;
  rememberedRowMode: Record<View, RowMode>;
  sliceCache: Record<View, SliceCache>;
  // Saving
  saveName: string;
  saveType: SaveType;
  // Screen
  activeTab: Tab;
  settingsOpen: boolean;
  columnListVisible: boolean;
  columnSearch: string;
  zoom: number;
  /**
   * Full mode: the rows visible, the first row shown and, past the
   * scroll-height cap, the scroll position the rows were drawn for.
   */
  fullScroll: { top: number; first: number; visible?: number };
  resetWarningOpen: boolean;
  toastMessage: string;
  repeatMark: string;
}

export const initialMainState = (): MainState => ({
  masterPath: "",
  sheetNames: [],
  activeSheet: "",
  columns: [],
  loadedRowCount: 0,
  headerRow: 0,
  headerRowAsked: null,
  selectedCols: [],
  stats: [],
  preview: null,
  filteredPreview: null,
  filteredStats: [],
  groupedPreview: null,
  groupedStats: [],
  previewView: "filtered",
  rowMode: "peek",
  rememberedRowMode: { filtered: "peek", grouped: "peek" },
  sliceCache: { filtered: emptySliceCache(), grouped: emptySliceCache() },
  saveName: "",
  saveType: "csv",
  activeTab: "filters",
  settingsOpen: false,
  columnListVisible: true,
  columnSearch: "",
  zoom: 1,
  fullScroll: { top: 0, first: 0 },
  resetWarningOpen: false,
  toastMessage: "",
  repeatMark: "",
});

/** The header row the user last asked for: one still waiting to be sent, else the one in force. */
export const askedHeaderRow = (s: Pick<MainState, "headerRow" | "headerRowAsked">): number => s.headerRowAsked ?? s.headerRow;
