// Group tab state: the query builder's lists, its pickers and the save panel.
import type { ColumnChoice } from "../base/choice";

export type PivotDirection = "None" | "ASC" | "DESC";
export type Join = "AND" | "OR";

export interface ConditionEntry { id: string; column: string; op: string; value: string; join: Join }
export interface ResultEntry { id: string; agg: string; column: string; name: string }
export interface HavingEntry { id: string; column: string; op: string; value: string }
export interface OrderEntry { id: string; column: string; direction: "ASC" | "DESC" }
export interface PivotSort { column: string; direction: PivotDirection }

export interface GroupState {
  groupBy: string[];
  pivotColumns: string[];
  pivotSortMap: Record<string, PivotDirection>;
  pivotResultColumns: string[];
  /** The pivot naming (see pivotNaming) the pivot result columns were made under. */
  pivotResultNaming: string;
  resultColumns: ResultEntry[];
  conditions: ConditionEntry[];
  having: HavingEntry[];
  orderBy: OrderEntry[];
  totalColumn: boolean;
  totalRow: boolean;
  // pickers
  gbPick: ColumnChoice;
  pivotPick: ColumnChoice;
  aggPick: string;
  resultColPick: ColumnChoice;
  resultName: string;
  orderPick: ColumnChoice;
  orderDirection: "ASC" | "DESC";
  condColumn: ColumnChoice;
  condOp: string;
  condValue: string;
  condJoin: Join;
  havingColumn: ColumnChoice;
  havingOp: string;
  havingValue: string;
  groupSetName: string;
  groupSaveOpen: boolean;
}

export const initialGroupState = (): GroupState => ({
  groupBy: [],
  pivotColumns: [],
  pivotSortMap: {},
  pivotResultColumns: [],
  pivotResultNaming: "",
  resultColumns: [],
  conditions: [],
  having: [],
  orderBy: [],
  totalColumn: false,
  totalRow: false,
  gbPick: null,
  pivotPick: null,
  aggPick: "None",
  resultColPick: null,
  resultName: "",
  orderPick: null,
  orderDirection: "ASC",
  condColumn: null,
  condOp: "=",
  condValue: "",
  condJoin: "AND",
  havingColumn: null,
  havingOp: ">",
  havingValue: "",
  groupSetName: "",
  groupSaveOpen: false,
});
