// The query builder's rules, kept apart from the components so they can be
// driven without a page: each rule reads the group state and answers the
// change to make (and, for a refused group-by column, a message key).
import type { GroupState, HavingEntry, OrderEntry, PivotDirection, ResultEntry } from "../model/groupState";
import { isChosen, type ColumnChoice } from "../base/choice";
import { pivotNaming, resultAlias } from "../model/groupRequests";
import type { Translate } from "../i18n/t";

// The aggregation picker's "nothing chosen"; aggregations are a fixed vocabulary.
const NO_AGG = "None";

export interface OperatorInfo {
  op: string;
  tooltip: string;
  placeholder: string;
}

export const OPERATORS: OperatorInfo[] = [
  { op: "=", tooltip: "Equals value", placeholder: "Value" },
  { op: "!=", tooltip: "Does not equal value", placeholder: "Value" },
  { op: ">", tooltip: "Greater than value", placeholder: "Value" },
  { op: ">=", tooltip: "Greater than or equal to value", placeholder: "Value" },
  { op: "<", tooltip: "Less than value", placeholder: "Value" },
  { op: "<=", tooltip: "Less than or equal to value", placeholder: "Value" },
  { op: "LIKE", tooltip: "Contains text", placeholder: "Text to contain" },
  { op: "NOT LIKE", tooltip: "Does not contain text", placeholder: "Text to contain" },
  { op: "IN", tooltip: "Matches any comma-separated value", placeholder: "Comma-separated: 252, 253, 254" },
  { op: "NOT IN", tooltip: "Does not match comma-separated values", placeholder: "Comma-separated: 252, 253, 254" },
  { op: "IS EMPTY", tooltip: "Blank or null cells", placeholder: "No value needed" },
  { op: "IS NOT EMPTY", tooltip: "Not blank and not null", placeholder: "No value needed" },
];

export const takesValue = (op: string): boolean => op !== "IS EMPTY" && op !== "IS NOT EMPTY";

export const placeholderFor = (op: string): string => OPERATORS.find((o) => o.op === op)?.placeholder ?? "Value";

export const AGGREGATIONS: { agg: string; label: string }[] = [
  { agg: "Sum", label: "labels.aggSum" },
  { agg: "Count", label: "labels.aggCount" },
  { agg: "Distinct Count", label: "labels.aggDistinctCount" },
  { agg: "First", label: "labels.aggFirst" },
  { agg: "Last", label: "labels.aggLast" },
  { agg: "Concatenate", label: "labels.aggConcatenate" },
  { agg: "Concatenate Distinct", label: "labels.aggConcatenateDistinct" },
  { agg: "Minimum", label: "labels.aggMin" },
  { agg: "Maximum", label: "labels.aggMax" },
  { agg: "Average", label: "labels.aggAverage" },
  { agg: "Median", label: "labels.aggMedian" },
  { agg: "Std Dev", label: "labels.aggStdDev" },
];

const chosenAgg = (agg: string): boolean => agg !== "" && agg !== NO_AGG;
const chosen = isChosen;

/** The name a result column gets when the user types none. */
export const defaultAlias = (column: ColumnChoice, agg: string): string =>
  chosen(column) && chosenAgg(agg) ? `${column} ${agg}` : "";


export interface Outcome {
  patch: Partial<GroupState>;
  /** Dictionary key of a message to show instead of a change. */
  message?: string;
}

const nothing = (): Outcome => ({ patch: {} });

const unique = (list: string[]): string[] => Array.from(new Set(list));

// ---- choices offered by the selectors (without their leading "None") ----

export const pivotChoices = (columns: string[], s: Pick<GroupState, "groupBy" | "pivotColumns">): string[] =>
  columns.filter((c) => !s.groupBy.includes(c) && !s.pivotColumns.includes(c));

export const resultColumnChoices = (columns: string[], s: Pick<GroupState, "groupBy">): string[] =>
  columns.filter((c) => !s.groupBy.includes(c));

type Named = Pick<GroupState, "groupBy" | "pivotColumns" | "pivotResultColumns" | "pivotResultNaming" | "resultColumns">;

/**
 * The pivot value columns the next Apply will make: those of the last pivot
 * result while the builder still names them the same way, else none known.
 */
export const pivotValueChoices = (s: Named): string[] =>
  s.pivotColumns.length > 0 && s.pivotResultNaming === pivotNaming(s.pivotColumns, s.resultColumns) ? s.pivotResultColumns : [];

/**
 * Having reads the grouped table before ordering: the group-by columns, the
 * result names (with a pivot, the processor sums a result's value columns)
 * and, with a pivot, its value columns.
 */
export const havingChoices = (s: Named): string[] =>
  unique([...s.groupBy, ...s.resultColumns.map(resultAlias), ...pivotValueChoices(s)]);

/** Ordering names a column of the grouped table: with a pivot the result names are gone, replaced by the value columns. */
export const orderChoices = (s: Named): string[] =>
  unique([...s.groupBy, ...(s.pivotColumns.length > 0 ? pivotValueChoices(s) : s.resultColumns.map(resultAlias))]);

/**
 * After a change of the group-by, pivot or result lists: the having and
 * order-by entries (and pickers) naming a column the next Apply would not
 * make are dropped, with the key of a message saying so.
 */
export function dropUnmade(before: GroupState, patch: Partial<GroupState>): Outcome {
  const next = { ...before, ...patch };
  const having = havingChoices(next);
  const order = orderChoices(next);
  const keptHaving = next.having.filter((e) => having.includes(e.column));
  const keptOrder = next.orderBy.filter((e) => order.includes(e.column));
  const out: Partial<GroupState> = { ...patch };
  if (isChosen(next.havingColumn) && !having.includes(next.havingColumn)) out.havingColumn = null;
  if (isChosen(next.orderPick) && !order.includes(next.orderPick)) out.orderPick = null;
  const dropped = keptHaving.length < next.having.length || keptOrder.length < next.orderBy.length;
  if (!dropped) return { patch: out };
  return { patch: { ...out, having: keptHaving, orderBy: keptOrder }, message: "message.groupEntriesDropped" };
}

/**
 * After the table's columns changed under the builder (a new header row): the
 * condition, group-by, pivot and result entries naming a column the table no
 * longer has are dropped, with the key of a message saying so, and pickers
 * holding such a column go back to none.
 */
export function dropMissingColumns(s: GroupState, columns: string[]): Outcome {
  const has = (c: string): boolean => columns.includes(c);
  const conditions = s.conditions.filter((e) => has(e.column));
  const groupBy = s.groupBy.filter(has);
  const pivotColumns = s.pivotColumns.filter(has);
  const resultColumns = s.resultColumns.filter((r) => has(r.column));
  const patch: Partial<GroupState> = {};
  if (chosen(s.condColumn) && !has(s.condColumn)) patch.condColumn = null;
  if (chosen(s.gbPick) && !has(s.gbPick)) patch.gbPick = null;
  if (chosen(s.pivotPick) && !has(s.pivotPick)) patch.pivotPick = null;
  if (chosen(s.resultColPick) && !has(s.resultColPick)) Object.assign(patch, { resultColPick: null, resultName: "" });
  const dropped =
    conditions.length < s.conditions.length ||
    groupBy.length < s.groupBy.length ||
    pivotColumns.length < s.pivotColumns.length ||
    resultColumns.length < s.resultColumns.length;
  if (!dropped) return { patch };
  const pivotSortMap = Object.fromEntries(Object.entries(s.pivotSortMap).filter(([c]) => has(c)));
  return {
    patch: { ...patch, conditions, groupBy, pivotColumns, pivotSortMap, resultColumns },
    message: "message.groupColumnsRemoved",
  };
}

// ---- what is shown ----

export const showsGroupSteps = (s: Pick<GroupState, "groupBy">): boolean => s.groupBy.length > 0;
export const showsResultSteps = (s: Pick<GroupState, "resultColumns">): boolean => s.resultColumns.length > 0;
export const showsActions = (s: Pick<GroupState, "groupBy" | "conditions" | "having" | "groupSaveOpen">): boolean =>
  s.groupBy.length > 0 || s.conditions.length > 0 || s.having.length > 0 || s.groupSaveOpen;

// ---- the steps ----

export function addCondition(s: GroupState, id: string): Outcome {
  if (!chosen(s.condColumn)) return nothing();
  const needsValue = takesValue(s.condOp);
  if (needsValue && s.condValue.trim() === "") return nothing();
  const entry = { id, column: s.condColumn, op: s.condOp, value: needsValue ? s.condValue : "", join: s.condJoin };
  return { patch: { conditions: [...s.conditions, entry], condValue: "" } };
}

export function addGroupBy(s: GroupState): Outcome {
  const column = s.gbPick;
  if (!chosen(column)) return nothing();
  if (s.groupBy.includes(column)) return { patch: {}, message: "message.groupByExists" };
  const patch: Partial<GroupState> = {
    groupBy: [...s.groupBy, column],
    resultColumns: s.resultColumns.filter((r) => r.column !== column),
  };
  if (s.resultColPick === column) {
    patch.resultColPick = null;
    patch.resultName = "";
  }
  return { patch };
}

export function addPivot(s: GroupState): Outcome {
  const column = s.pivotPick;
  if (!chosen(column) || s.pivotColumns.includes(column)) return nothing();
  return {
    patch: {
      pivotColumns: [...s.pivotColumns, column],
      pivotSortMap: { ...s.pivotSortMap, [column]: "None" },
      pivotPick: null,
    },
  };
}

export function setPivotSort(s: GroupState, column: string, direction: PivotDirection): Outcome {
  return { patch: { pivotSortMap: { ...s.pivotSortMap, [column]: direction } } };
}

function deletePivot(s: GroupState, column: string): Outcome {
  const pivotSortMap = { ...s.pivotSortMap };
  delete pivotSortMap[column];
  return { patch: { pivotColumns: s.pivotColumns.filter((c) => c !== column), pivotSortMap } };
}

export const chooseAgg = (s: GroupState, agg: string): Outcome => ({
  patch: { aggPick: agg, resultName: defaultAlias(s.resultColPick, agg) },
});

export const chooseResultColumn = (s: GroupState, column: ColumnChoice): Outcome => ({
  patch: { resultColPick: column, resultName: defaultAlias(column, s.aggPick) },
});

export function addResult(s: GroupState, id: string): Outcome {
  const { aggPick: agg, resultColPick: column } = s;
  if (!chosenAgg(agg) || !chosen(column)) return nothing();
  const name = s.resultName.trim() || defaultAlias(column, agg);
  if (s.resultColumns.some((r) => r.agg === agg && r.column === column && r.name === name)) return nothing();
  return { patch: { resultColumns: [...s.resultColumns, { id, agg, column, name }] } };
}

/** Removing a result also removes the ordering on its name. */
function deleteResult(s: GroupState, id: string): Outcome {
  const gone = s.resultColumns.find((r) => r.id === id);
  if (!gone) return nothing();
  const patch: Partial<GroupState> = {
    resultColumns: s.resultColumns.filter((r) => r.id !== id),
    orderBy: s.orderBy.filter((o) => o.column !== gone.name),
  };
  if (s.orderPick === gone.name) patch.orderPick = null;
  return { patch };
}

export function addHaving(s: GroupState, id: string): Outcome {
  if (!chosen(s.havingColumn)) return nothing();
  const needsValue = takesValue(s.havingOp);
  if (needsValue && s.havingValue.trim() === "") return nothing();
  const entry: HavingEntry = { id, column: s.havingColumn, op: s.havingOp, value: needsValue ? s.havingValue : "" };
  return { patch: { having: [...s.having, entry], havingValue: "" } };
}

export function addOrder(s: GroupState, id: string): Outcome {
  const column = s.orderPick;
  const direction = s.orderDirection;
  if (!chosen(column)) return nothing();
  if (s.orderBy.some((o) => o.column === column && o.direction === direction)) return nothing();
  const entry: OrderEntry = { id, column, direction };
  return { patch: { orderBy: [...s.orderBy, entry] } };
}

/** The list keys the builder can reorder or delete from by id. */
export type EntryList = "conditions" | "having" | "orderBy" | "resultColumns";
/** The lists of plain column names. */
export type NameList = "groupBy" | "pivotColumns";

export const deleteEntry = (s: GroupState, list: EntryList, id: string): Outcome =>
  list === "resultColumns"
    ? deleteResult(s, id)
    : { patch: { [list]: (s[list] as { id: string }[]).filter((e) => e.id !== id) } as Partial<GroupState> };

export const deleteName = (s: GroupState, list: NameList, column: string): Outcome =>
  list === "pivotColumns" ? deletePivot(s, column) : { patch: { groupBy: s.groupBy.filter((c) => c !== column) } };

// ---- how entries read ----

// Operators written as words read in the user's language; symbols read the same everywhere.
const WORDED_OPERATORS = new Set(["LIKE", "NOT LIKE", "IN", "NOT IN", "IS EMPTY", "IS NOT EMPTY"]);

/** How an operator reads (the value sent stays the operator itself). */
export const operatorText = (op: string, t?: Translate): string =>
  t && WORDED_OPERATORS.has(op) ? t(`queryWords.${op}`) : op;

/** How a condition's join reads (the value sent stays "AND" or "OR"). */
export const joinText = (join: string, t?: Translate): string =>
  t && (join === "AND" || join === "OR") ? t(`queryWords.${join}`) : join;

export const describeCondition = (e: { column: string; op: string; value: string }, t?: Translate): string =>
  [e.column, operatorText(e.op, t), e.value].filter((part) => part !== "").join(" ");

export const describeResult = (r: ResultEntry): string =>
  `${r.agg} ${r.column} as "${r.name || defaultAlias(r.column ?? null, r.agg)}"`;

export const describeHaving = (e: HavingEntry, t?: Translate): string => `HAVING ${describeCondition(e, t)}`;
