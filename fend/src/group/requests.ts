// Request objects and stored settings built from the page state. Member order
// matters: the processor keeps it in the files it writes.
import type { PageState } from "../main/pageStore";
import type { Request } from "../native/backend";
import { recipesToSave } from "../filters/recipes";
import { lastComponent, lowerExtension } from "../main/paths";
import type { GroupState, PivotDirection, PivotSort } from "./state";

export type TotalsOverride = { total_column?: boolean; total_row?: boolean };

/** One sort per pivot column, in list order; "None" where none was chosen. */
export function derivePivotSorts(pivotColumns: string[], map: Record<string, PivotDirection>): PivotSort[] {
  return pivotColumns.map((column) => ({
    column,
    direction: Object.prototype.hasOwnProperty.call(map, column) ? map[column] : "None",
  }));
}


type GroupLists = Pick<
  GroupState,
  "groupBy" | "pivotColumns" | "pivotSortMap" | "resultColumns" | "conditions" | "having" | "orderBy" | "totalColumn" | "totalRow"
>;

export function applySqlBuilderRequest(s: GroupLists, override?: TotalsOverride): Request {
  const request: Request = {
    apply_sql_builder: true,
    group_by: s.groupBy,
    result_cols: s.resultColumns,
    conditions: s.conditions,
    having: s.having,
    order_by: s.orderBy,
    total_column: override?.total_column ?? s.totalColumn,
    total_row: override?.total_row ?? s.totalRow,
  };
  if (s.pivotColumns.length > 0) {
    request.pivot_columns = s.pivotColumns;
    request.pivot_sorts = derivePivotSorts(s.pivotColumns, s.pivotSortMap);
  }
  return request;
}

type SetSource = GroupLists & Pick<PageState, "recipes" | "activeSheet" | "headerRow">;

export function groupSettings(s: SetSource): Record<string, unknown> {
  const settings: Record<string, unknown> = {
    group_by: s.groupBy,
    result_cols: s.resultColumns,
    conditions: s.conditions,
    having: s.having,
    order_by: s.orderBy,
    total_column: s.totalColumn,
    total_row: s.totalRow,
  };
  if (s.pivotColumns.length > 0) {
    settings.pivot_columns = s.pivotColumns;
    settings.pivot_sorts = derivePivotSorts(s.pivotColumns, s.pivotSortMap);
  }
  settings.new_cols = recipesToSave(s.recipes);
  if (s.activeSheet) settings.sheet_name = s.activeSheet;
  if (s.headerRow !== 0) settings.header_row = s.headerRow;
  return settings;
}

export const saveGroupSetRequest = (s: SetSource & Pick<GroupState, "groupSetName">): Request => ({
  save_group_set: true,
  file_name: s.groupSetName || "my_group",
  group_settings: groupSettings(s),
});

type ProjectSource = SetSource & Pick<PageState, "filterList">;

/** Everything a project file keeps of the page's editing state. */
export function projectSettings(s: ProjectSource, selectedCols: string[]): Record<string, unknown> {
  const settings: Record<string, unknown> = { header_row: s.headerRow };
  if (s.activeSheet) settings.sheet_name = s.activeSheet;
  settings.sel_cols = selectedCols;
  settings.filter_sets = s.filterList;
  settings.new_cols = recipesToSave(s.recipes);
  settings.group_by = s.groupBy;
  settings.result_cols = s.resultColumns;
  settings.conditions = s.conditions;
  settings.having = s.having;
  settings.order_by = s.orderBy;
  settings.total_column = s.totalColumn;
  settings.total_row = s.totalRow;
  if (s.pivotColumns.length > 0) {
    settings.pivot_columns = s.pivotColumns;
    settings.pivot_sorts = derivePivotSorts(s.pivotColumns, s.pivotSortMap);
  }
  return settings;
}

export function sourceInfo(masterPath: string | null): { original_file_name: string; original_file_type: string } {
  const name = lastComponent(masterPath ?? "") || "project";
  return { original_file_name: name, original_file_type: lowerExtension(name) };
}

const listOf = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

/** True when stored settings hold anything for the query builder to replay. */
export const hasGroupWork = (settings: Record<string, unknown>): boolean =>
  ["group_by", "pivot_columns", "conditions", "having", "order_by"].some((k) => listOf(settings[k]).length > 0);

/** The grouping request replayed from a project's stored settings. */
export function replayGroupRequest(settings: Record<string, unknown>): Request {
  const request: Request = {
    apply_sql_builder: true,
    group_by: listOf(settings.group_by),
    result_cols: listOf(settings.result_cols),
    conditions: listOf(settings.conditions),
    having: listOf(settings.having),
    order_by: listOf(settings.order_by),
    total_column: settings.total_column === true,
    total_row: settings.total_row === true,
  };
  const pivotColumns = listOf(settings.pivot_columns);
  const pivotSorts = listOf(settings.pivot_sorts);
  if (pivotColumns.length > 0) request.pivot_columns = pivotColumns;
  if (pivotSorts.length > 0) request.pivot_sorts = pivotSorts;
  return request;
}
