import { describe, expect, it } from "vitest";
import { get, set } from "../session/pageStore";
import { testCtx, type Answer } from "../testing/objectTestCtx";
import type { Request } from "../native/backend";
import type { SavedEntry } from "../model/savedState";
import { editFilterSet, editGroupSet } from "./savedSets";
import { applySelection } from "../session/flows";

const F = "/d/Tavlin/filters/";
const G = "/d/Tavlin/groups/";

describe("editGroupSet", () => {
  it.each<[string, SavedEntry]>([
    ["no data", { name: `${G}g.json` }],
    ["unreadable", { name: `${G}g.json`, data: { error: "bad" } }],
  ])("%s: checkFile, nothing replayed", async (_w, entry) => {
    const ctx = testCtx({});
    set(ctx, { masterPath: "/data/a.csv" });
    await editGroupSet(ctx, entry);
    expect(ctx.sent).toEqual([]);
    expect(get(ctx).toastMessage).toBe("t(message.checkFile)");
  });
});

describe("replays", () => {
  const preview = { columns: ["a", "b"], rows: [] };
  const ok = { status: "ok", stats: [3, 2], data_preview: preview, columns: ["a", "b"] };
  const recipe = { column: "K", value: "x" };
  const refused = { column: "Bad", value: "None", filter_terms: { from_col: "nope", filter_name: "math", filter_value: "*2", true_value: "", false_value: "" } };
  const filterSet = (newCols: unknown[]): SavedEntry => ({
    name: `${F}f.json`,
    data: {
      header_row: 1,
      sheet_name: "Data",
      sel_cols: ["a", "K"],
      filter_sets: [{ id: "1", column: "a", name: "is in", value: "x", sort: "None" }],
      new_cols: newCols,
    },
  });
  const answers = (): Record<string, Answer> => ({
    master_file: (req) =>
      String(req.master_file).endsWith(".tvl")
        ? { status: "500", message: "Unsupported file type: .tvl" }
        : { ...ok, sheet_names: ["Data"], active_sheet: "Data" },
    header_row: ok,
    adding_new_column_one: (req) =>
      req.adding_new_column_one === "Bad"
        ? { status: "500", message: "Column not found: nope" }
        : { status: "ok", all_cols: ["a", "b", "K"], new_col: "K" },
    selected_columns: ok,
    apply_filter_set: ok,
    column_info_curr: { status: "ok", info: { dtype: "object", unique_count: 1, null_count: 0, col_filters: [] } },
    apply_sql_builder: { status: "ok", stats: [1, 2], data_preview: { columns: ["a", "Y | Sum"], rows: [] } },
  });
  const keys = (sent: Request[]) => sent.map((r) => Object.keys(r)[0]);

  it.each([
    ["/data/book.xlsx", ["master_file", "header_row", "adding_new_column_one", "selected_columns", "apply_filter_set", "column_info_curr"]],
    // a project's sheet is not asked for
    ["/data/work.TVL", ["header_row", "adding_new_column_one", "selected_columns", "apply_filter_set", "column_info_curr"]],
  ])("a filter set on %s is replayed in order", async (master, expected) => {
    const ctx = testCtx(answers());
    set(ctx, { masterPath: master, activeTab: "saved" });
    await editFilterSet(ctx, filterSet([recipe]));
    expect(keys(ctx.sent)).toEqual(expected);
    expect(ctx.sent.find((r) => "header_row" in r)).toEqual({ header_row: 1 });
    expect(get(ctx)).toMatchObject({ activeTab: "filters", headerRow: 1, recipes: [recipe], filterList: filterSet([]).data!.filter_sets as object });
  });

  it("a refused recipe stops the edit before the selection and filters", async () => {
    const ctx = testCtx(answers());
    set(ctx, { masterPath: "/data/a.csv" });
    await editFilterSet(ctx, filterSet([refused, recipe]));
    expect(keys(ctx.sent)).toEqual(["master_file", "header_row", "adding_new_column_one"]);
    expect(get(ctx).toastMessage).toBe("t(message.Column not found: nope)");
  });

  it("a selection the file cannot make is named and ends the edit; the columns stay and All columns applies", async () => {
    // The set names "a", which this file lacks.
    const ctx = testCtx({
      ...answers(),
      selected_columns: (r) => ((r.selected_columns as string[]).includes("a") ? { status: "500", message: "Columns does not match!" } : ok),
      adding_new_column_one: { status: "ok", all_cols: ["x", "y", "K"], new_col: "K" },
    });
    set(ctx, { masterPath: "/data/other.csv" });
    await editFilterSet(ctx, filterSet([recipe]));
    expect(keys(ctx.sent)).toEqual(["master_file", "header_row", "adding_new_column_one", "selected_columns"]);
    expect(get(ctx)).toMatchObject({ columns: ["x", "y", "K"], toastMessage: "t(labels.selectedColumns): t(message.Columns does not match!) " });
    expect(await applySelection(ctx, [...get(ctx).columns])).toBe(true);
  });

  it("a recipe whose condition deletes rows is skipped by name; the rest of the set is replayed without its column", async () => {
    const clean = { column: "K", value: "", filter_terms: { from_col: "a", filter_name: "delete empty cells", filter_value: "", true_value: "", false_value: "" } };
    const ctx = testCtx(answers());
    set(ctx, { masterPath: "/data/a.csv" });
    await editFilterSet(ctx, filterSet([clean]));
    expect(keys(ctx.sent)).toEqual(["master_file", "header_row", "selected_columns", "apply_filter_set", "column_info_curr"]);
    expect(ctx.sent.find((r) => "selected_columns" in r)).toEqual({ selected_columns: ["a"] });
    expect(get(ctx)).toMatchObject({ recipes: [], selectedCols: ["a"], toastMessage: "t(message.recipeSkipped): K " });
  });

  it("a group set on a project asks for the sheet, keeps the refusal quiet and groups", async () => {
    const ctx = testCtx(answers());
    set(ctx, { masterPath: "/data/work.tvl" });
    const result = { id: "r1", agg: "Sum", column: "b", name: "Sum" };
    await editGroupSet(ctx, {
      name: `${G}g.json`,
      data: {
        group_by: ["a"],
        result_cols: [result],
        conditions: [],
        having: [],
        order_by: [],
        total_column: true,
        total_row: false,
        pivot_columns: ["Y"],
        pivot_sorts: [{ column: "Y", direction: "DESC" }],
        new_cols: [recipe],
        sheet_name: "Data",
        header_row: 2,
      },
    });
    expect(keys(ctx.sent)).toEqual(["master_file", "header_row", "adding_new_column_one", "apply_sql_builder"]);
    expect(JSON.stringify(ctx.sent[3])).toBe(
      JSON.stringify({
        apply_sql_builder: true,
        group_by: ["a"],
        result_cols: [result],
        conditions: [],
        having: [],
        order_by: [],
        total_column: true,
        total_row: false,
        pivot_columns: ["Y"],
        pivot_sorts: [{ column: "Y", direction: "DESC" }],
      }),
    );
    expect(get(ctx)).toMatchObject({
      activeTab: "group",
      groupBy: ["a"],
      pivotSortMap: { Y: "DESC" },
      totalColumn: true,
      previewView: "grouped",
      pivotResultColumns: ["Y | Sum"],
      toastMessage: "Group applied ",
    });
    expect(ctx.gateway.state.getState().view).toBe("grouped");
  });
});
