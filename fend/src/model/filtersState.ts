// Filters tab state: the filter form and list, and the new-column panel with
// its stored recipes.
import type { ColumnChoice } from "../base/choice";

export type FilterSort = "None" | "ASC" | "DSC";

export interface FilterEntry {
  id: string;
  column: string;
  name: string;
  value: string;
  sort: FilterSort;
}

export interface RecipeTerms {
  from_col?: string;
  filter_name?: string;
  filter_value?: string;
  true_value?: string;
  false_value?: string;
  populate_cols?: string[];
  col_seperator?: string;
  from_cols_mode?: string;
  calc_ops?: string[];
}

/** A new-column recipe, as sent and as stored in sets and projects. */
export interface Recipe {
  column: string;
  value: string;
  filter_terms?: RecipeTerms;
}

export interface ColumnInfo {
  dtype: string;
  forced?: boolean;
  unique_count: number;
  null_count: number;
  col_filters: string[];
}

export interface FiltersState {
  filterList: FilterEntry[];
  filterColumn: ColumnChoice;
  filterName: string;
  filterValue: string;
  filterSort: FilterSort;
  valuePlaceholder: string;
  columnInfo: ColumnInfo | null;
  /** The column the shown column info was fetched for. */
  columnInfoFor: ColumnChoice;
  offeredFilterNames: string[];
  filterSaveOpen: boolean;
  filterSetName: string;
}

export const initialFiltersState = (): FiltersState => ({
  filterList: [],
  filterColumn: null,
  filterName: "None",
  filterValue: "",
  filterSort: "None",
  valuePlaceholder: "",
  columnInfo: null,
  columnInfoFor: null,
  offeredFilterNames: [],
  filterSaveOpen: false,
  filterSetName: "",
});

/** Where a new column's values come from: nothing chosen (a constant), other columns, or one column's condition. */
export const FROM_COLUMNS: unique symbol = Symbol("from columns");
export type PopulateFrom = ColumnChoice | typeof FROM_COLUMNS;
export type FromColsMode = "concat" | "calculate";

export interface NewColumnState {
  recipes: Recipe[];
  newColumnOpen: boolean;
  ncName: string;
  ncConstant: string;
  ncPopulateFrom: PopulateFrom;
  ncMode: FromColsMode;
  ncSeparator: string;
  ncCalcOps: string[];
  /** The columns chosen for a column built from others, in order. */
  ncChosen: string[];
  ncNumericCandidates: string[];
  ncDateCandidates: string[];
  ncSourceInfo: ColumnInfo | null;
  ncSourceFilterNames: string[];
  ncConditionFilter: string;
  ncConditionValue: string;
  ncTrueValue: string;
  ncFalseValue: string;
  ncValuePlaceholder: string;
}

export const initialNewColumnState = (): NewColumnState => ({
  recipes: [],
  newColumnOpen: false,
  ncName: "",
  ncConstant: "",
  ncPopulateFrom: null,
  ncMode: "concat",
  ncSeparator: "",
  ncCalcOps: [],
  ncChosen: [],
  ncNumericCandidates: [],
  ncDateCandidates: [],
  ncSourceInfo: null,
  ncSourceFilterNames: [],
  ncConditionFilter: "None",
  ncConditionValue: "",
  ncTrueValue: "",
  ncFalseValue: "",
  ncValuePlaceholder: "",
});
