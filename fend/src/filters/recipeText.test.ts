// @vitest-environment node
import { describe, expect, it } from "vitest";
import { recipesForPreview, recipeText } from "./recipeText";

const t = (key: string) => (key.startsWith("filter.") ? key.slice(7).toUpperCase() : key);

describe("save preview of recipes", () => {
  it.each([
    [{ column: "K", value: "7" }, "K: 7"],
    [{ column: "S", value: "None", filter_terms: { from_col: "from_columns", populate_cols: ["A", "B"], from_cols_mode: "calculate", calc_ops: ["*"] } }, "S: = A * B"],
    [{ column: "C", value: "None", filter_terms: { from_col: "City", filter_name: "is in", filter_value: "Rome", true_value: "y", false_value: "n" } }, "C: If [ City ] IS IN : [ Rome ] → y, else → n"],
    [{ column: "D", value: "None", filter_terms: { from_col: "City", filter_name: "delete duplicates", filter_value: "", true_value: "", false_value: "" } }, "D: If [ City ] DELETE DUPLICATES : [  ]"],
  ])("%j", (recipe, text) => {
    expect(recipeText(recipe, t)).toBe(text);
  });

  it("lists recipes of selected columns first", () => {
    const rs = [{ column: "A", value: "1" }, { column: "B", value: "2" }, { column: "C", value: "3" }];
    expect(recipesForPreview(rs, ["C", "A"]).map((x) => [x.recipe.column, x.selected])).toEqual([
      ["A", true],
      ["C", true],
      ["B", false],
    ]);
  });
});
