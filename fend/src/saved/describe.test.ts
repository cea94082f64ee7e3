import { describe, expect, it } from "vitest";
import { en } from "../i18n/dict/en";
import { filterSetBody, groupSetBody } from "./describe";
import type { RecipeTerms } from "../model/filtersState";

// Lookup in the English dictionary; a missing key reads as itself.
const t = (key: string): string => {
  const dot = key.indexOf(".");
  const family = (en as Record<string, unknown>)[dot < 0 ? key : key.slice(0, dot)];
  if (dot < 0) return typeof family === "string" ? family : key;
  const v = (family as Record<string, unknown> | undefined)?.[key.slice(dot + 1)];
  return typeof v === "string" ? v : key;
};
const describeCols = (terms: RecipeTerms) => `cols(${(terms.populate_cols ?? []).join("+")})`;

const flat = (sections: { heading?: string; items: string[][] }[]) =>
  sections.flatMap((s) => [...(s.heading ? [`# ${s.heading}`] : []), ...s.items.map((lines) => lines.join(" / "))]);

const recipes = [
  { column: "K", value: "x1" },
  { column: "C", value: "None", filter_terms: { from_col: "from_columns", populate_cols: ["a", "b"], col_seperator: "-", from_cols_mode: "concat" } },
  { column: "Y", value: "None", filter_terms: { from_col: "Amt", filter_name: "> greater than", filter_value: "5", true_value: "big", false_value: "small" } },
  { column: "N", value: "None", filter_terms: { from_col: "Name", filter_name: "delete duplicates", filter_value: "", true_value: "", false_value: "" } },
  { column: "Z", value: "None" },
];

describe("filter set body", () => {
  it("shows sheet, header, recipes, columns and filters", () => {
    const body = filterSetBody(
      {
        header_row: 2,
        sheet_name: "Data",
        sel_cols: ["a", "K"],
        filter_sets: [
          { id: "1", column: "a", name: "replace", value: "x:y", sort: "ASC" },
          { id: "2", column: "b", name: "None", value: "", sort: "DSC" },
          { id: "3", column: "c", name: "is in", value: "1,2", sort: "None" },
        ],
        new_cols: recipes,
      },
      t,
      describeCols,
    );
    expect(flat(body)).toEqual([
      "SHEET : Data",
      "HEADER : 2",
      "# NEW COLUMNS",
      "[ K ] [ x1 ]",
      "[ C ] cols(a+b)",
      "[ Y ]  If [ Amt ] > greater than : 5 → big, else → small",
      "[ N ]  If [ Name ] delete duplicates, keep first : ",
      "[ Z ] No value",
      "# COLUMNS",
      "a",
      "K",
      "# FILTERS",
      " [ a ] / replace : x:y | Sort: ASC",
      " [ b ] / | Sort: DSC",
      " [ c ] / is in : 1,2",
    ]);
  });

  it("reads missing or odd members as empty", () => {
    expect(flat(filterSetBody({ error: "bad json" }, t, describeCols))).toEqual([
      "HEADER : ",
      "# NEW COLUMNS",
      "# COLUMNS",
      "# FILTERS",
    ]);
    expect(flat(filterSetBody({ header_row: 0, sheet_name: null, sel_cols: "a", new_cols: {} }, t, describeCols))).toEqual([
      "HEADER : 0",
      "# NEW COLUMNS",
      "# COLUMNS",
      "# FILTERS",
    ]);
  });
});

describe("group set body", () => {
  it("shows every list", () => {
    const body = groupSetBody(
      {
        group_by: ["Region", "Year"],
        result_cols: [{ id: "r", agg: "Sum", column: "Amt", name: "Total Amt" }],
        conditions: [
          { id: "c1", column: "Amt", op: ">", value: "0", join: "AND" },
          { id: "c2", column: "Name", op: "IS EMPTY", value: "", join: "OR" },
        ],
        having: [{ id: "h", column: "Total Amt", op: ">=", value: "10" }],
        order_by: [{ id: "o", column: "Region", direction: "DESC" }],
        total_column: true,
        total_row: false,
        pivot_columns: ["Year", "Kind"],
        pivot_sorts: [{ column: "Year", direction: "ASC" }],
        new_cols: recipes,
        sheet_name: "S1",
        header_row: 1,
      },
      t,
      describeCols,
    );
    expect(flat(body)).toEqual([
      "SHEET : S1",
      "HEADER ROW : 1",
      "PIVOT : Year, Kind",
      "# GROUP BY",
      "1. Region",
      "2. Year",
      "# CONDITIONS",
      "Amt > 0",
      "OR Name IS EMPTY",
      "# RESULT",
      "Sum Amt as Total Amt",
      "# HAVING",
      "Total Amt >= 10",
      "# ORDER BY",
      "Region DESC",
      "# NEW COLUMNS",
      "K: x1",
      "C: cols(a+b)",
      "Y: If [Amt] > greater than: [5] then [big] else [small]",
      "N: If [Name] delete duplicates: [] then [] else []",
      "Z: N/A",
    ]);
  });

  it("shows the empty texts and leaves out header row 0", () => {
    expect(flat(groupSetBody({ header_row: 0, pivot_columns: [] }, t, describeCols))).toEqual([
      "# GROUP BY",
      "No group by columns",
      "# CONDITIONS",
      "No conditions",
      "# RESULT",
      "No result columns",
      "# HAVING",
      "No having rules",
      "# ORDER BY",
      "No order by rules",
      "# NEW COLUMNS",
      "N/A",
    ]);
  });
});
