// Typed readers of the processor's replies, one per kind of answer. Each
// takes a member only when it has the right type, so a reply missing one
// reads as empty rather than reaching the page as something else.
import type { Reply } from "../native/backend";
import type { DataPreview, RowObject } from "../model/mainState";
import type { ColumnInfo } from "../model/filtersState";
import { isObj, listOf, texts, type Obj } from "../base/values";

const text = (v: unknown): string => (typeof v === "string" ? v : "");
const count = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);

/** A table shown: its counts and its preview (loads, header rows, selections, filter lists, groupings). */
export interface Shown {
  stats: number[];
  preview: DataPreview | null;
}

export const readShown = (r: Reply): Shown => ({
  stats: listOf(r.stats).filter((n): n is number => typeof n === "number"),
  preview: isObj(r.data_preview) ? (r.data_preview as DataPreview) : null,
});

/** A load or a project open. */
export interface Loaded extends Shown {
  columns: string[];
  sheetNames: string[];
  activeSheet: string;
  /** A project's stored settings. */
  settings: Obj | null;
}

export const readLoaded = (r: Reply): Loaded => ({
  ...readShown(r),
  columns: texts(r.columns),
  sheetNames: texts(r.sheet_names),
  activeSheet: text(r.active_sheet),
  settings: isObj(r.settings) ? r.settings : null,
});

/** The column names a header row or an added column leaves; null when the reply has none. */
export const readColumns = (r: Reply, member: "columns" | "all_cols" = "columns"): string[] | null =>
  Array.isArray(r[member]) ? listOf(r[member]).map(String) : null;

/** Rows of a slice or a window. */
export interface Slice {
  rows: RowObject[];
  start: number | null;
  total: number | null;
}

export function readSlice(r: Reply): Slice {
  const dp = isObj(r.data_preview) ? r.data_preview : {};
  return { rows: listOf<RowObject>(dp.rows).filter(isObj), start: count(dp.start), total: count(dp.total) };
}

/** An added column: its name as the processor made it, and every column after it. */
export const readNewColumn = (r: Reply): { name: string | null; all: string[] | null } => ({
  name: typeof r.new_col === "string" ? r.new_col : null,
  all: readColumns(r, "all_cols"),
});

export const readColumnInfo = (r: Reply): ColumnInfo | null => (isObj(r.info) ? (r.info as unknown as ColumnInfo) : null);

/** The path a save wrote ("" when the reply names none). */
export const readSavedPath = (r: Reply): string => text(r.saved_path);

/** The path of a saved or renamed set ("" when the reply names none). */
export const readFilePath = (r: Reply): string => text(r.file_path);
