import { describe, expect, it } from "vitest";
import { initialPageState } from "../session/pageStore";
import type { Recipe } from "../model/filtersState";
import { saveSummary } from "./summary";
import { describeRecipe } from "../model/recipes";

const t = (k: string) => `t(${k})`;

describe("group-set save summary", () => {
  it("lists every section, empty ones with their own text", () => {
    const s = saveSummary(
      {
        ...initialPageState(),
        headerRow: 2,
        activeSheet: "Data",
        groupBy: ["Region", "Store"],
        conditions: [
          { id: "1", column: "Year", op: ">", value: "2020", join: "AND" },
          { id: "2", column: "Region", op: "IS EMPTY", value: "", join: "OR" },
        ],
        resultColumns: [{ id: "r", agg: "Sum", column: "Sales", name: "Total sales" }],
        orderBy: [{ id: "o", column: "Region", direction: "DESC" }],
      },
      t,
    );
    expect(s.sheet).toBe("Data");
    expect(s.headerRow).toBe(2);
    expect(s.sections.map((x) => [x.label, x.lines.length ? x.lines : x.empty])).toEqual([
      ["t(labels.groupBy)", ["1. Region", "2. Store"]],
      ["t(labels.pivot)", "No pivot columns"],
      ["t(labels.conditions)", ["Year > 2020", "t(queryWords.OR) Region t(queryWords.IS EMPTY)"]],
      ["t(labels.groupResultColumns)", ['Sum Sales as "Total sales"']],
      ["t(labels.having)", "No having rules"],
      ["t(labels.orderBy)", ["Region DESC"]],
      ["t(labels.newColumns)", "No new columns"],
    ]);
  });

  it("leaves out a header row of 0 and an empty sheet", () => {
    const s = saveSummary(initialPageState(), t);
    expect([s.sheet, s.headerRow]).toEqual([null, null]);
  });

  it.each<[string, Recipe, string]>([
    ["constant", { column: "Src", value: "web" }, "Src: web"],
    [
      "conditional",
      { column: "Big", value: "None", filter_terms: { from_col: "Sales", filter_name: "> greater than", filter_value: "10", true_value: "y", false_value: "n" } },
      "Big: If [Sales] > greater than: [10] then [y] else [n]",
    ],
    [
      "from columns",
      { column: "Sum", value: "None", filter_terms: { from_col: "from_columns", populate_cols: ["A", "B"], from_cols_mode: "calculate", calc_ops: ["-"] } },
      "Sum: = A - B",
    ],
  ])("a %s recipe", (_, recipe, text) => expect(describeRecipe(recipe, t)).toBe(text));
});
