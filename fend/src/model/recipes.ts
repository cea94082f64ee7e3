// New-column recipes: what the panel sends, the form kept in the recipe list
// (and so in filter sets, group sets and projects), and their description.
import { FROM_COLUMNS, type PopulateFrom, type Recipe, type RecipeTerms } from "./filtersState";
import { isCleanFilter, type Translate } from "./filterOptions";
import { asText, objOf } from "../base/values";

export const ROW_INDEX = "__row_index__";
const ROW_INDEX_LABEL = "# Index";

export const columnLabel = (column: string): string => (column === ROW_INDEX ? ROW_INDEX_LABEL : column);

/** The panel's values that a recipe is built from. */
export interface PanelValues {
  name: string;
  constant: string;
  populateFrom: PopulateFrom;
  conditionFilter: string;
  conditionValue: string;
  trueValue: string;
  falseValue: string;
  chosen: string[];
  separator: string;
  mode: "concat" | "calculate";
  ops: string[];
}

/** The operators between chosen columns: one fewer than the columns. */
const opsToSend = (chosen: readonly string[], ops: readonly string[]): string[] =>
  chosen.slice(1).map((_, i) => ops[i] ?? "+");

/** The source as the processor reads it: "None" for a constant, "from_columns", or the column. */
const sourceText = (from: PopulateFrom): string => (from === null ? "None" : from === FROM_COLUMNS ? "from_columns" : from);

/** The recipe as sent: the panel's values, the source and condition value given; the from-columns terms when asked. */
function sentRecipe(p: PanelValues, fromCol: string, filterValue: string, withFromColumns: boolean): Recipe {
  const terms: RecipeTerms = {
    from_col: fromCol,
    filter_name: p.conditionFilter,
    filter_value: filterValue,
    true_value: p.trueValue,
    false_value: p.falseValue,
    populate_cols: [...p.chosen],
    col_seperator: p.separator,
  };
  if (withFromColumns) {
    terms.from_cols_mode = p.mode;
    terms.calc_ops = opsToSend(p.chosen, p.ops);
  }
  return { column: p.name, value: p.constant, filter_terms: terms };
}

export function constantRecipe(p: PanelValues): { sent: Recipe; stored: Recipe } {
  return {
    sent: sentRecipe(p, sourceText(p.populateFrom), p.conditionValue, true),
    stored: { column: p.name, value: String(p.constant) },
  };
}

export function fromColumnsRecipe(p: PanelValues): { sent: Recipe; stored: Recipe } {
  return {
    sent: sentRecipe(p, "from_columns", p.conditionValue, true),
    stored: {
      column: p.name,
      value: "None",
      filter_terms: {
        from_col: "from_columns",
        filter_name: "",
        filter_value: "",
        true_value: "",
        false_value: "",
        populate_cols: [...p.chosen],
        col_seperator: p.separator,
        from_cols_mode: p.mode,
        calc_ops: opsToSend(p.chosen, p.ops),
      },
    },
  };
}

/** filterValue is the value as sent (normalised for "char extract"). */
export function conditionalRecipe(p: PanelValues, filterValue: string): { sent: Recipe; stored: Recipe } {
  return {
    sent: sentRecipe(p, sourceText(p.populateFrom), filterValue, false),
    stored: {
      column: p.name,
      value: "None",
      filter_terms: {
        from_col: sourceText(p.populateFrom),
        filter_name: p.conditionFilter,
        filter_value: filterValue,
        true_value: p.trueValue,
        false_value: p.falseValue,
      },
    },
  };
}

/** The list holds one recipe per column name: a repeat is not stored again. */
export const storeRecipe = (list: readonly Recipe[], recipe: Recipe): Recipe[] =>
  list.some((r) => r.column === recipe.column) ? [...list] : [...list, recipe];

/** The recipes that sets and projects carry. */
export const recipesToSave = (list: readonly Recipe[]): Recipe[] =>
  list.filter((r) => typeof r.column === "string" && r.column.trim() !== "");

export type RecipeKind = "constant" | "fromColumns" | "conditional";

export function recipeKind(r: Recipe): RecipeKind {
  if (!r.filter_terms) return "constant";
  return r.filter_terms.from_col === "from_columns" ? "fromColumns" : "conditional";
}

/**
 * The kind of a recipe read from a set or a project, where any member may be
 * missing: a value makes a constant, else the source decides; "none" without either.
 */
export function storedRecipeKind(x: unknown): RecipeKind | "none" {
  const r = objOf(x);
  const value = asText(r.value);
  if (value !== "" && value !== "None") return "constant";
  const from = asText(objOf(r.filter_terms).from_col);
  if (from === "from_columns") return "fromColumns";
  return from !== "" ? "conditional" : "none";
}

/**
 * A stored recipe whose condition is a clean filter: the processor would
 * delete rows instead of adding a column. Sets saved before the form stopped
 * offering those conditions may hold one.
 */
export const deletesRows = (x: unknown): boolean =>
  storedRecipeKind(x) === "conditional" && isCleanFilter(asText(objOf(objOf(x).filter_terms).filter_name));

/** How a from-columns recipe is named where the translation is already chosen. */
export type DescribeFromColumns = (terms: RecipeTerms) => string;

/** Names a from-columns recipe: "= A + B" or "from columns : [ A ]-[ B ]". */
export function describeFromColumns(terms: RecipeTerms | undefined, t: Translate): string {
  const cols = Array.isArray(terms?.populate_cols) ? terms.populate_cols : [];
  if (cols.length === 0) return "";
  if (terms?.from_cols_mode === "calculate") {
    const ops = Array.isArray(terms.calc_ops) ? terms.calc_ops : [];
    return "= " + cols.map((c, i) => columnLabel(c) + (i < cols.length - 1 ? ` ${ops[i] ?? "+"} ` : "")).join("");
  }
  const sep = terms?.col_seperator ?? "";
  return `${t("filter.fromColumns")} : [ ${cols.join(` ]${sep}[ `)} ]`;
}

/**
 * One recipe as the group-set save panel and an expanded group set show it.
 * Any member may be missing (a set file can be edited by hand).
 */
export function describeRecipe(
  x: unknown,
  t: Translate,
  describe: DescribeFromColumns = (terms) => describeFromColumns(terms, t),
): string {
  const r = objOf(x);
  const terms = objOf(r.filter_terms);
  const head = `${asText(r.column)}: `;
  switch (storedRecipeKind(r)) {
    case "constant":
      return head + asText(r.value);
    case "fromColumns":
      return head + describe(terms as RecipeTerms);
    case "conditional":
      return (
        `${head}If [${asText(terms.from_col)}] ${asText(terms.filter_name)}: [${asText(terms.filter_value)}]` +
        ` then [${asText(terms.true_value)}] else [${asText(terms.false_value)}]`
      );
    default:
      return `${head}N/A`;
  }
}
