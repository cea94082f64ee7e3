// The request objects of the page's flows. Member order is the order the
// processor documents; a member the page has no value for is left out.
import type { Request } from "../native/backend";
import type { FilterEntry, Recipe, RecipeTerms } from "./filtersState";
import type { View } from "./mainState";

export type SliceMode = "head" | "tail" | "window";
export const SLICE_SIZE = 50;
export const WINDOW_SIZE = 2 * SLICE_SIZE + 1;

export const masterFileRequest = (path: string, sheet?: string | null): Request =>
  sheet ? { master_file: path, sheet_name: sheet } : { master_file: path };

export const resetRequest = (): Request => ({ reset_master: true });

export const headerRowRequest = (n: number): Request => ({ header_row: n });

export const selectedColumnsRequest = (list: string[]): Request => ({ selected_columns: list });

export const applyFilterSetRequest = (list: FilterEntry[]): Request => ({ apply_filter_set: list });

export const columnInfoRequest = (column: string, which: "orig" | "curr"): Request =>
  which === "orig" ? { column_info_orig: column } : { column_info_curr: column };

export const convertColTypeRequest = (column: string, target: string): Request => ({
  convert_col_type: column,
  target_type: target,
});

const TERM_KEYS: (keyof RecipeTerms)[] = [
  "from_col",
  "filter_name",
  "filter_value",
  "true_value",
  "false_value",
  "populate_cols",
  "col_seperator",
  "from_cols_mode",
  "calc_ops",
];

export function newColumnRequest(recipe: Recipe): Request {
  const terms: Record<string, unknown> = {};
  const source = (recipe.filter_terms ?? {}) as Record<string, unknown>;
  for (const key of TERM_KEYS) if (source[key] !== undefined) terms[key] = source[key];
  const request: Request = { adding_new_column_one: recipe.column };
  if (recipe.value !== undefined) request.new_column_value = recipe.value;
  request.filter_terms = terms;
  return request;
}

export const saveCurrentFileRequest = (masterPath: string, fileName: string, view: View): Request => ({
  save_current_file: masterPath,
  new_file_name: fileName,
  preview_view: view,
});

export const switchPreviewRequest = (view: View): Request => ({ switch_preview: view });

export function sliceRequest(mode: SliceMode, offset: number, limit: number): Request {
  return mode === "window"
    ? { get_preview_slice: true, mode, offset, limit }
    : { get_preview_slice: true, mode, limit };
}
