// How a stored recipe reads in the filter-set save preview.
import { describeFromColumns, recipeKind } from "../model/recipes";
import type { Translate } from "../model/filterOptions";
import type { Recipe } from "../model/filtersState";

export function recipeText(r: Recipe, t: Translate): string {
  const kind = recipeKind(r);
  if (kind === "constant") return `${r.column}: ${r.value}`;
  if (kind === "fromColumns") return `${r.column}: ${describeFromColumns(r.filter_terms, t)}`;
  const f = r.filter_terms ?? {};
  let text = `${r.column}: If [ ${f.from_col ?? ""} ] ${t(`filter.${f.filter_name ?? ""}`)} : [ ${f.filter_value ?? ""} ]`;
  if (f.true_value) text += ` → ${f.true_value}, else → ${f.false_value ?? ""}`;
  return text;
}

/** Recipes of selected columns first, each marked whether its column is selected. */
export function recipesForPreview(recipes: readonly Recipe[], selected: readonly string[]): { recipe: Recipe; selected: boolean }[] {
  const on = recipes.filter((r) => selected.includes(r.column)).map((recipe) => ({ recipe, selected: true }));
  const off = recipes.filter((r) => !selected.includes(r.column)).map((recipe) => ({ recipe, selected: false }));
  return [...on, ...off];
}
