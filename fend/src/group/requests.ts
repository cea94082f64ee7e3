// Request objects and stored settings built from the page state. Member order
// matters: the processor keeps it in the files it writes.
import type { PageState } from "../main/pageStore";
import type { Request } from "../native/backend";
import { recipesToSave } from "../filters/recipes";
import { lastComponent, lowerExtension } from "../main/paths";
import { listOf, objects, texts, withIds, type Obj } from "../main/values";
import type { ConditionEntry, GroupState, HavingEntry, OrderEntry, PivotDirection, PivotSort, ResultEntry } from "./state";

export type TotalsOverride = { total_column?: boolean; total_row?: boolean };

/** One sort per pivot column, in list order; "None" where none was chosen. */
export function derivePivotSorts(pivotColumns: string[], map: Record<string, PivotDirection>): PivotSort[] {
  return pivotColumns.map((column) => ({
    column,
    direction: Object.prototype.hasOwnProperty.call(map, column) ? map[column] : "None",
  }));
}

export type GroupLists = Pick<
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

/** True when stored settings hold anything for the query builder to replay. */
export const hasGroupWork = (settings: Obj): boolean =>
  ["group_by", "pivot_columns", "conditions", "having", "order_by"].some((k) => listOf(settings[k]).length > 0);

/**
 * The builder's lists read from stored settings (a group set or a project),
 * and the grouping request that replays them. Stored pivot sorts are sent as
 * stored; the map keeps one direction per sorted column.
 */
export function storedGrouping(settings: Obj): { lists: GroupLists; request: Request } {
  const pivotSorts = objects<{ column?: unknown; direction?: unknown }>(settings.pivot_sorts);
  const pivotSortMap: Record<string, PivotDirection> = {};
  for (const p of pivotSorts) {
    if (typeof p.column === "string") pivotSortMap[p.column] = (typeof p.direction === "string" ? p.direction : "None") as PivotDirection;
  }
  const lists: GroupLists = {
    groupBy: texts(settings.group_by),
    pivotColumns: texts(settings.pivot_columns),
    pivotSortMap,
    resultColumns: withIds<ResultEntry>(settings.result_cols),
    conditions: withIds<ConditionEntry>(settings.conditions),
    having: withIds<HavingEntry>(settings.having),
    orderBy: withIds<OrderEntry>(settings.order_by),
    totalColumn: settings.total_column === true,
    totalRow: settings.total_row === true,
  };
  const request: Request = {
    apply_sql_builder: true,
    group_by: lists.groupBy,
    result_cols: lists.resultColumns,
    conditions: lists.conditions,
    having: lists.having,
    order_by: lists.orderBy,
    total_column: lists.totalColumn,
    total_row: lists.totalRow,
  };
  if (lists.pivotColumns.length > 0) request.pivot_columns = lists.pivotColumns;
  if (pivotSorts.length > 0) request.pivot_sorts = pivotSorts;
  return { lists, request };
}
