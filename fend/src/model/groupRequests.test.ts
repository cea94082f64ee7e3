import { describe, expect, it } from "vitest";
import { initialPageState, type PageState } from "../session/pageStore";
import {
  applySqlBuilderRequest,
  derivePivotSorts,
  groupSettings,
  projectSettings,
  saveGroupSetRequest,
  sourceInfo,
  storedGrouping,
} from "./groupRequests";
import { buildPivotHeader } from "../preview/pivotHeader";

const cond = { id: "c1", column: "Year", op: ">", value: "2020", join: "AND" as const };
const res = { id: "r1", agg: "Sum", column: "Sales", name: "Sales Sum" };
const hav = { id: "h1", column: "Sales Sum", op: ">", value: "5" };
const ord = { id: "o1", column: "Region", direction: "DESC" as const };
const filter = { id: "f1", column: "Region", name: "is in", value: "East", sort: "None" as const };
const recipes = [
  { column: "Const", value: "x" },
  { column: "  ", value: "blank" },
];

const page = (over: Partial<PageState> = {}): PageState => ({
  ...initialPageState(),
  groupBy: ["Region"],
  resultColumns: [res],
  conditions: [cond],
  having: [hav],
  orderBy: [ord],
  totalColumn: true,
  recipes,
  filterList: [filter],
  ...over,
});

const pivot = { pivotColumns: ["Year", "Quarter"], pivotSortMap: { Quarter: "ASC" as const } };
const sorts = [
  { column: "Year", direction: "None" },
  { column: "Quarter", direction: "ASC" },
];
const js = (v: unknown) => JSON.stringify(v);

describe("derived pivot sorts", () => {
  it("one per pivot column in list order, None where unset, inherited names not taken", () => {
    expect(derivePivotSorts(["Year", "Quarter"], { Quarter: "DESC", Other: "ASC" })).toEqual([
      { column: "Year", direction: "None" },
      { column: "Quarter", direction: "DESC" },
    ]);
    expect(derivePivotSorts(["constructor"], {})).toEqual([{ column: "constructor", direction: "None" }]);
    expect(derivePivotSorts([], { Year: "ASC" })).toEqual([]);
  });
});

describe("apply_sql_builder", () => {
  it.each([
    [
      "without pivot columns",
      {},
      undefined,
      { apply_sql_builder: true, group_by: ["Region"], result_cols: [res], conditions: [cond], having: [hav], order_by: [ord], total_column: true, total_row: false },
    ],
    [
      "with pivot columns and a totals override",
      pivot,
      { total_row: true },
      { apply_sql_builder: true, group_by: ["Region"], result_cols: [res], conditions: [cond], having: [hav], order_by: [ord], total_column: true, total_row: true, pivot_columns: ["Year", "Quarter"], pivot_sorts: sorts },
    ],
    [
      "an override turning a total off",
      {},
      { total_column: false },
      { apply_sql_builder: true, group_by: ["Region"], result_cols: [res], conditions: [cond], having: [hav], order_by: [ord], total_column: false, total_row: false },
    ],
  ])("%s", (_, over, override, expected) => {
    expect(js(applySqlBuilderRequest(page(over), override))).toBe(js(expected));
  });
});

describe("group set", () => {
  it.each([
    [
      "header row 0, no sheet, no pivot: neither header_row nor sheet_name",
      { groupSetName: "" },
      { save_group_set: true, file_name: "my_group", group_settings: { group_by: ["Region"], result_cols: [res], conditions: [cond], having: [hav], order_by: [ord], total_column: true, total_row: false, new_cols: [recipes[0]] } },
    ],
    [
      "everything",
      { ...pivot, groupSetName: "q1", activeSheet: "Data", headerRow: 2 },
      {
        save_group_set: true,
        file_name: "q1",
        group_settings: { group_by: ["Region"], result_cols: [res], conditions: [cond], having: [hav], order_by: [ord], total_column: true, total_row: false, pivot_columns: ["Year", "Quarter"], pivot_sorts: sorts, new_cols: [recipes[0]], sheet_name: "Data", header_row: 2 },
      },
    ],
  ])("%s", (_, over, expected) => {
    expect(js(saveGroupSetRequest(page(over)))).toBe(js(expected));
    expect(js(groupSettings(page(over)))).toBe(js(expected.group_settings));
  });
});

describe("project settings", () => {
  it.each([
    [
      "header row 0 kept, no sheet, no pivot",
      {},
      { header_row: 0, sel_cols: ["Region", "Sales"], filter_sets: [filter], new_cols: [recipes[0]], group_by: ["Region"], result_cols: [res], conditions: [cond], having: [hav], order_by: [ord], total_column: true, total_row: false },
    ],
    [
      "sheet and pivot",
      { ...pivot, activeSheet: "Data", headerRow: 3 },
      { header_row: 3, sheet_name: "Data", sel_cols: ["Region", "Sales"], filter_sets: [filter], new_cols: [recipes[0]], group_by: ["Region"], result_cols: [res], conditions: [cond], having: [hav], order_by: [ord], total_column: true, total_row: false, pivot_columns: ["Year", "Quarter"], pivot_sorts: sorts },
    ],
  ])("%s", (_, over, expected) => {
    expect(js(projectSettings(page({ selectedCols: ["Region", "Sales"], ...over })))).toBe(js(expected));
  });

  it.each([
    ["/data/sales.CSV", { original_file_name: "sales.CSV", original_file_type: "csv" }],
    ["C:\\work\\q1.tvl", { original_file_name: "q1.tvl", original_file_type: "tvl" }],
    ["/data/README", { original_file_name: "README", original_file_type: "" }],
    ["", { original_file_name: "project", original_file_type: "" }],
    [null, { original_file_name: "project", original_file_type: "" }],
  ])("source of %j", (path, expected) => expect(js(sourceInfo(path))).toBe(js(expected)));
});

describe("replayed grouping", () => {
  it.each([
    [
      "stored lists, pivot lists only when not empty, totals only when true",
      { group_by: ["Region"], result_cols: [res], having: [hav], total_column: "true", total_row: true, pivot_columns: ["Year"], pivot_sorts: [] },
      { apply_sql_builder: true, group_by: ["Region"], result_cols: [res], conditions: [], having: [hav], order_by: [], total_column: false, total_row: true, pivot_columns: ["Year"] },
    ],
    [
      "stored pivot sorts are sent as stored",
      { group_by: "Region", conditions: [cond], pivot_columns: ["Year"], pivot_sorts: [{ column: "Year", direction: "DESC" }] },
      { apply_sql_builder: true, group_by: [], result_cols: [], conditions: [cond], having: [], order_by: [], total_column: false, total_row: false, pivot_columns: ["Year"], pivot_sorts: [{ column: "Year", direction: "DESC" }] },
    ],
  ])("%s", (_, stored, expected) => expect(js(storedGrouping(stored).request)).toBe(js(expected)));

  it("reads the lists of a hand-edited file: texts and objects only, an id for each entry, a direction for each sort", () => {
    const { lists, request } = storedGrouping({
      group_by: ["Region", 7],
      result_cols: [{ agg: "Sum", column: "Sales", name: "S" }, "junk"],
      pivot_columns: ["Year"],
      pivot_sorts: [{ column: "Year" }, 3],
    });
    expect(lists.groupBy).toEqual(["Region"]);
    expect(lists.resultColumns).toEqual([{ agg: "Sum", column: "Sales", name: "S", id: expect.any(String) }]);
    expect(lists.pivotSortMap).toEqual({ Year: "None" });
    expect(request.result_cols).toBe(lists.resultColumns);
    expect(request.pivot_sorts).toEqual([{ column: "Year" }]);
  });

  it("a stored result without a name, or with members that are not text, reads as texts and still gives a pivot header", () => {
    const { lists } = storedGrouping({ result_cols: [{ agg: "Sum", column: "Sales" }, { agg: 3, column: null, name: ["x"] }] });
    expect(lists.resultColumns).toEqual([
      { id: expect.any(String), agg: "Sum", column: "Sales", name: "" },
      { id: expect.any(String), agg: "", column: "", name: "" },
    ]);
    const header = buildPivotHeader(["G", "East Sales Sum"], ["G"], ["Region"], lists.resultColumns.slice(0, 1));
    expect(header?.rows.map((r) => r.map((c) => c.label))).toEqual([["#", "G", "East"], ["Sum"]]);
  });
});
