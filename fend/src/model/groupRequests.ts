// Grouping requests and stored settings built from the page state, and the
// builder's lists read back from stored settings. Member order matters: the
// processor keeps it in the files it writes.
import { askedHeaderRow, type MainState } from "./mainState";
import type { FiltersState, NewColumnState } from "./filtersState";
import type { Request } from "../native/backend";
import { recipesToSave } from "./recipes";
import { lastComponent, lowerExtension } from "../base/paths";
import { listOf, objects, texts, withIds, type Obj } from "../base/values";
import type { ConditionEntry, GroupState, HavingEntry, OrderEntry, PivotDirection, PivotSort, ResultEntry } from "./groupState";

/** The name the processor gives a result column: its name unless blank, else the column, a space and the aggregation. */
export function resultAlias(r: { name?: unknown; column?: unknown; agg?: unknown }): string {
  const text = (v: unknown) => (typeof v === "string" ? v : "");
  return text(r.name).trim() !== "" ? text(r.name) : `${text(r.column)} ${text(r.agg)}`;
}

/**
 * What a pivot result's value column names follow besides the data: the pivot
 * columns in order (their key texts are joined in that order) and the result
 * names (with one result a block is named by its key alone, with several by
 * the key, a space and the result's name).
 */
export const pivotNaming = (pivotColumns: readonly unknown[], results: readonly { name?: unknown; column?: unknown; agg?: unknown }[]): string =>
  JSON.stringify([pivotColumns, results.map(resultAlias)]);

/**
 * The pivot value columns of a grouping's result, from the request that made
 * it: every column but the group-by ones and the total column, which is added
 * after having and ordering.
 */
export function pivotValueColumns(request: Request, columns: readonly string[]): { names: string[]; naming: string } {
  const pivot = texts(request.pivot_columns);
  if (pivot.length === 0) return { names: [], naming: "" };
  const groupBy = texts(request.group_by);
  let names = columns.filter((c) => !groupBy.includes(c));
  if (request.total_column === true && names.at(-1) === "Total") names = names.slice(0, -1);
  return { names, naming: pivotNaming(pivot, objects(request.result_cols)) };
}

export type TotalsOverride = { total_column?: boolean; total_row?: boolean };

/** The sort chosen for a pivot column; "None" where none was chosen (only the map's own entries count). */
export const pivotDirection = (map: Record<string, PivotDirection>, column: string): PivotDirection =>
  Object.prototype.hasOwnProperty.call(map, column) ? map[column] : "None";

/** One sort per pivot column, in list order. */
export const derivePivotSorts = (pivotColumns: string[], map: Record<string, PivotDirection>): PivotSort[] =>
  pivotColumns.map((column) => ({ column, direction: pivotDirection(map, column) }));

export type GroupLists = Pick<
  GroupState,
  "groupBy" | "pivotColumns" | "pivotSortMap" | "resultColumns" | "conditions" | "having" | "orderBy" | "totalColumn" | "totalRow"
>;

/** The builder's lists and totals, in the order requests and stored settings keep them. */
const listMembers = (s: GroupLists, totals?: TotalsOverride): Obj => ({
  group_by: s.groupBy,
  result_cols: s.resultColumns,
  conditions: s.conditions,
  having: s.having,
  order_by: s.orderBy,
  total_column: totals?.total_column ?? s.totalColumn,
  total_row: totals?.total_row ?? s.totalRow,
});

/** The pivot columns and one sort for each, only when there are pivot columns. */
const pivotMembers = (s: GroupLists): Obj =>
  s.pivotColumns.length > 0
    ? { pivot_columns: s.pivotColumns, pivot_sorts: derivePivotSorts(s.pivotColumns, s.pivotSortMap) }
    : {};

export const applySqlBuilderRequest = (s: GroupLists, override?: TotalsOverride): Request => ({
  apply_sql_builder: true,
  ...listMembers(s, override),
  ...pivotMembers(s),
});

type SetSource = GroupLists & Pick<NewColumnState, "recipes"> & Pick<MainState, "activeSheet" | "headerRow" | "headerRowAsked">;

export const groupSettings = (s: SetSource): Obj => ({
  ...listMembers(s),
  ...pivotMembers(s),
  new_cols: recipesToSave(s.recipes),
  ...(s.activeSheet ? { sheet_name: s.activeSheet } : {}),
  ...(askedHeaderRow(s) !== 0 ? { header_row: askedHeaderRow(s) } : {}),
});

export const saveGroupSetRequest = (s: SetSource & Pick<GroupState, "groupSetName">): Request => ({
  save_group_set: true,
  file_name: s.groupSetName || "my_group",
  group_settings: groupSettings(s),
});

type ProjectSource = SetSource & Pick<FiltersState, "filterList"> & Pick<MainState, "selectedCols">;

/** Everything a project file keeps of the page's editing state. */
export const projectSettings = (s: ProjectSource): Obj => ({
  header_row: askedHeaderRow(s),
  ...(s.activeSheet ? { sheet_name: s.activeSheet } : {}),
  sel_cols: s.selectedCols,
  filter_sets: s.filterList,
  new_cols: recipesToSave(s.recipes),
  ...listMembers(s),
  ...pivotMembers(s),
});

export function sourceInfo(masterPath: string | null): { original_file_name: string; original_file_type: string } {
  const name = lastComponent(masterPath ?? "") || "project";
  return { original_file_name: name, original_file_type: lowerExtension(name) };
}

/** True when stored settings hold anything for the query builder to replay. */
export const hasGroupWork = (settings: Obj): boolean =>
  ["group_by", "pivot_columns", "conditions", "having", "order_by"].some((k) => listOf(settings[k]).length > 0);

const textOr = (v: unknown): string => (typeof v === "string" ? v : "");

/** Stored results as the page's entries: a hand-edited file may hold any value in a member. */
const storedResults = (v: unknown): ResultEntry[] =>
  withIds<Obj>(v).map((e) => ({ id: e.id as string, agg: textOr(e.agg), column: textOr(e.column), name: textOr(e.name) }));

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
    resultColumns: storedResults(settings.result_cols),
    conditions: withIds<ConditionEntry>(settings.conditions),
    having: withIds<HavingEntry>(settings.having),
    orderBy: withIds<OrderEntry>(settings.order_by),
    totalColumn: settings.total_column === true,
    totalRow: settings.total_row === true,
  };
  const request: Request = {
    apply_sql_builder: true,
    ...listMembers(lists),
    ...(lists.pivotColumns.length > 0 ? { pivot_columns: lists.pivotColumns } : {}),
    ...(pivotSorts.length > 0 ? { pivot_sorts: pivotSorts } : {}),
  };
  return { lists, request };
}
