import { beforeEach, describe, expect, it, vi } from "vitest";
import { get, set } from "../session/pageStore";
import { fail, ok, testCtx } from "../testing/objectTestCtx";

type Handler = (e: { event: string; id: number; payload: unknown }) => void;
const shell = {
  handlers: {} as Record<string, Handler>,
  unlistened: [] as string[],
  pending: null as string | null,
  takes: 0,
  listenGate: Promise.resolve(),
  listenFails: false,
};
vi.mock("../native/shell", () => ({
  listen: async (name: string, h: Handler) => {
    await shell.listenGate;
    if (shell.listenFails) throw "event.listen not allowed";
    shell.handlers[name] = h;
    return () => shell.unlistened.push(name);
  },
  onDragDrop: async (h: Handler) => {
    shell.handlers["drop"] = h;
    return () => shell.unlistened.push("drop");
  },
  takePendingTvl: async () => {
    shell.takes++;
    const p = shell.pending;
    shell.pending = null;
    return p;
  },
}));

const { saveProject, openProject, installProjectListeners } = await import("./project");

const settle = () => new Promise((r) => setTimeout(r, 0));
const keys = (ctx: { sent: Record<string, unknown>[] }) => ctx.sent.map((r) => Object.keys(r)[0]);
const preview = (columns: string[]) => ({ columns, rows: [] });

beforeEach(() => {
  Object.assign(shell, { handlers: {}, unlistened: [], pending: null, takes: 0, listenGate: Promise.resolve(), listenFails: false });
});

describe("saving a project", () => {
  it("writes beside the master with the settings and the source", async () => {
    const ctx = testCtx({ save_tvl: ok({ message: "Project saved", saved_path: "/data/sales_flt_1.tvl" }) });
    set(ctx, { masterPath: "/data/sales.csv", preview: preview(["Region"]), groupBy: ["Region"] });
    set(ctx, { selectedCols: ["Region"] });
    await saveProject(ctx, "sales_flt.tvl");
    expect(Object.keys(ctx.sent[0])).toEqual(["save_tvl", "settings", "source_info"]);
    expect(ctx.sent[0].save_tvl).toBe("/data/sales_flt.tvl");
    expect(ctx.sent[0].source_info).toEqual({ original_file_name: "sales.csv", original_file_type: "csv" });
    expect((ctx.sent[0].settings as Record<string, unknown>).sel_cols).toEqual(["Region"]);
    expect(get(ctx).toastMessage).toBe("t(message.fileSavedAs): sales_flt_1.tvl");
  });

  it.each([
    ["a failure shows raw", fail("Failed to build Arrow RecordBatch"), "Failed to build Arrow RecordBatch"],
    ["no saved path names the target", ok(), "t(message.fileSavedAs): p.tvl"],
  ])("%s", async (_, reply, toast) => {
    const ctx = testCtx({ save_tvl: reply });
    set(ctx, { masterPath: "C:\\d\\a.xlsx", preview: preview(["x"]) });
    await saveProject(ctx, "p.tvl");
    expect(get(ctx).toastMessage).toBe(toast);
  });

  it("needs a master and a preview with columns", async () => {
    const ctx = testCtx();
    set(ctx, { masterPath: "/d/a.csv", preview: preview([]) });
    await saveProject(ctx, "a_flt.tvl");
    set(ctx, { masterPath: "", preview: preview(["x"]) });
    await saveProject(ctx, "a_flt.tvl");
    expect(ctx.sent).toEqual([]);
  });
});

const res = { id: "r1", agg: "Sum", column: "Sales", name: "Sales Sum" };
const fullSettings = {
  header_row: 1,
  sheet_name: "Data",
  sel_cols: ["Region", "Year", "Sales"],
  filter_sets: [{ id: "f", column: "Region", name: "is in", value: "East", sort: "None" }],
  new_cols: [{ column: "A", value: "1" }, { column: "B", value: "2" }],
  group_by: ["Region"],
  result_cols: [res],
  conditions: [],
  having: [],
  order_by: [],
  total_column: true,
  total_row: false,
  pivot_columns: ["Year"],
  pivot_sorts: [{ column: "Year", direction: "ASC" }],
};
const opened = (settings: unknown) =>
  ok({ columns: ["Region", "Year", "Sales"], stats: [3, 3], data_preview: preview(["Region", "Year", "Sales"]), sheet_names: [], active_sheet: "", settings });

describe("opening a project", () => {
  it("replays header row, recipes, selection, filters and grouping in order, with no message", async () => {
    const grouped = preview(["Region", "2023", "2024", "Total"]);
    const ctx = testCtx({
      open_tvl: opened(fullSettings),
      header_row: ok({ columns: ["R", "Y", "S"], stats: [2, 3] }),
      adding_new_column_one: (r) => ok({ all_cols: ["R", "Y", "S", "A", ...(r.adding_new_column_one === "B" ? ["B"] : [])] }),
      selected_columns: () => {
        set(ctx, { rowMode: "head" }); // the user picks another mode while the replay runs
        return ok({ stats: [2, 3], data_preview: preview(["Region"]) });
      },
      apply_filter_set: ok({ stats: [1, 3], data_preview: preview(["Region", "Year"]) }),
      apply_sql_builder: ok({ stats: [2, 4], data_preview: grouped }),
    });
    set(ctx, { rowMode: "full" });
    await openProject(ctx, "/d/p.tvl");
    expect(keys(ctx)).toEqual([
      "open_tvl",
      "header_row",
      "adding_new_column_one",
      "adding_new_column_one",
      "selected_columns",
      "apply_filter_set",
      "apply_sql_builder",
    ]);
    expect(ctx.sent[1]).toEqual({ header_row: 1 });
    expect(JSON.stringify(ctx.sent[6])).toBe(
      JSON.stringify({ apply_sql_builder: true, group_by: ["Region"], result_cols: [res], conditions: [], having: [], order_by: [], total_column: true, total_row: false, pivot_columns: ["Year"], pivot_sorts: [{ column: "Year", direction: "ASC" }] }),
    );
    const s = get(ctx);
    expect(s.masterPath).toBe("/d/p.tvl");
    expect(s.saveType).toBe("tvl");
    expect(s.headerRow).toBe(1);
    expect(s.columns).toEqual(["R", "Y", "S", "A", "B"]);
    expect(s.recipes).toEqual(fullSettings.new_cols);
    expect(get(ctx).selectedCols).toEqual(["Region", "Year", "Sales"]);
    expect(s.filterList).toEqual(fullSettings.filter_sets);
    expect(s.filteredStats).toEqual([1, 3]);
    expect(s.activeTab).toBe("group");
    expect(s.groupBy).toEqual(["Region"]);
    expect(s.resultColumns).toEqual([res]);
    expect(s.pivotSortMap).toEqual({ Year: "ASC" });
    expect(s.totalColumn).toBe(true);
    expect([s.previewView, ctx.gateway.state.getState().view]).toEqual(["grouped", "grouped"]);
    expect(s.preview).toBe(s.groupedPreview);
    expect(s.groupedStats).toEqual([2, 4]);
    // The total column is added after having and ordering, so neither can name it.
    expect(s.pivotResultColumns).toEqual(["2023", "2024"]);
    expect(s.rememberedRowMode).toEqual({ filtered: "full", grouped: "full" });
    expect(s.toastMessage).toBe("");
  });

  it.each([
    ["header row 0", 0],
    ["a header row that is not a number", "2"],
  ])("%s and no lists: only the open request and the recipes", async (_, headerRow) => {
    const ctx = testCtx({ open_tvl: opened({ header_row: headerRow, new_cols: [{ column: "A", value: "1" }], sel_cols: [], filter_sets: [], group_by: [] }), adding_new_column_one: ok({ all_cols: ["A"] }) });
    await openProject(ctx, "/d/p.tvl");
    expect(keys(ctx)).toEqual(["open_tvl", "adding_new_column_one"]);
    expect(get(ctx).activeTab).toBe("filters");
    expect(get(ctx).headerRow).toBe(0);
  });

  it("a recipe reply without a column list keeps the columns", async () => {
    const ctx = testCtx({ open_tvl: opened({ header_row: 0, new_cols: [{ column: "A", value: "1" }] }), adding_new_column_one: ok() });
    await openProject(ctx, "/d/p.tvl");
    expect(get(ctx).columns).toEqual(["Region", "Year", "Sales"]);
  });

  it("a refused open shows the message unchanged and keeps the page", async () => {
    const ctx = testCtx({ open_tvl: fail("Not a valid .tvl file (ZIP open failed)") });
    set(ctx, { masterPath: "/d/a.csv", groupBy: ["Region"] });
    await openProject(ctx, "/d/x.tvl");
    expect(keys(ctx)).toEqual(["open_tvl"]);
    expect(get(ctx).toastMessage).toBe("Not a valid .tvl file (ZIP open failed)");
    expect(get(ctx).masterPath).toBe("/d/a.csv");
  });

  it("a refused filter list or grouping keeps what was replayed and goes on", async () => {
    const ctx = testCtx({
      open_tvl: opened({ ...fullSettings, header_row: 0, new_cols: [] }),
      selected_columns: ok({ stats: [3, 3], data_preview: preview(["Region", "Year", "Sales"]) }),
      apply_filter_set: fail("bad filter"),
      apply_sql_builder: fail("Group column not found: Region"),
    });
    await openProject(ctx, "/d/p.tvl");
    expect(keys(ctx)).toEqual(["open_tvl", "selected_columns", "apply_filter_set", "apply_sql_builder"]);
    const s = get(ctx);
    expect(s.filteredStats).toEqual([3, 3]);
    expect(s.filterList).toEqual(fullSettings.filter_sets);
    expect(s.groupBy).toEqual(["Region"]);
    expect(s.previewView).toBe("filtered");
    expect(s.toastMessage).toBe("Group column not found: Region !");
  });

  it("a refused selection is named and ends the replay; the columns, filters and grouping are kept to mend", async () => {
    const ctx = testCtx({
      open_tvl: opened({ ...fullSettings, header_row: 0, new_cols: [] }),
      selected_columns: fail("Columns does not match!"),
    });
    await openProject(ctx, "/d/p.tvl");
    expect(keys(ctx)).toEqual(["open_tvl", "selected_columns"]);
    expect(get(ctx)).toMatchObject({
      columns: ["Region", "Year", "Sales"],
      filterList: fullSettings.filter_sets,
      groupBy: ["Region"],
      previewView: "filtered",
      toastMessage: "t(labels.selectedColumns): t(message.Columns does not match!) ",
    });
  });

  it("a recipe that deletes rows is not sent, one that adds no column or is refused is named; the selection leaves them out", async () => {
    const clean = { column: "C", value: "", filter_terms: { from_col: "Region", filter_name: "delete duplicates", filter_value: "", true_value: "t", false_value: "f" } };
    const noColumn = { column: "N", value: "", filter_terms: { from_col: "Sales", filter_name: "!= not equals", filter_value: "abc", true_value: "t", false_value: "f" } };
    const messages: string[] = [];
    const ctx = testCtx({
      open_tvl: opened({ header_row: 0, new_cols: [clean, noColumn, { column: "R", value: "x" }, { column: "K", value: "1" }], sel_cols: ["Region", "C", "N", "R", "K"] }),
      adding_new_column_one: (r) => {
        if (r.adding_new_column_one === "R") return fail("refused");
        return ok({ all_cols: ["Region", "Year", "Sales", ...(r.adding_new_column_one === "K" ? ["K"] : [])] });
      },
      selected_columns: ok({ stats: [3, 2], data_preview: preview(["Region", "K"]) }),
    });
    ctx.store.subscribe((s, before) => {
      if (s.toastMessage !== before.toastMessage) messages.push(s.toastMessage);
    });
    await openProject(ctx, "/d/p.tvl");
    expect(keys(ctx)).toEqual(["open_tvl", "adding_new_column_one", "adding_new_column_one", "adding_new_column_one", "selected_columns"]);
    expect(ctx.sent.map((r) => r.adding_new_column_one).filter(Boolean)).toEqual(["N", "R", "K"]);
    expect(ctx.sent.at(-1)).toEqual({ selected_columns: ["Region", "K"] });
    expect(messages).toEqual([
      "t(message.recipeSkipped): C ",
      "t(message.recipeNotAdded): N !",
      "t(message.recipeNotAdded): R (t(message.refused)) ",
    ]);
    expect(get(ctx)).toMatchObject({ columns: ["Region", "Year", "Sales", "K"], recipes: [{ column: "K", value: "1" }], selectedCols: ["Region", "K"] });
  });

  it("settings that are not an object are not replayed", async () => {
    const ctx = testCtx({ open_tvl: opened([1, 2]) });
    await openProject(ctx, "/d/p.tvl");
    expect(keys(ctx)).toEqual(["open_tvl"]);
  });
});

describe("projects from outside", () => {
  const projectCtx = () => testCtx({ open_tvl: opened({ header_row: 0 }) });

  it("opens the path waiting in the slot once the listener is in place", async () => {
    shell.pending = "file:///d/my%20p.tvl";
    const ctx = projectCtx();
    const stop = installProjectListeners(ctx);
    await settle();
    expect(shell.handlers["open-tvl-file"]).toBeDefined();
    expect(shell.takes).toBe(1);
    expect(ctx.sent).toEqual([{ open_tvl: "/d/my p.tvl" }]);
    stop();
    expect(shell.unlistened.sort()).toEqual(["drop", "open-tvl-file"]);
  });

  it("an open event opens .tvl paths in any case and empties the slot; others do nothing", async () => {
    const ctx = projectCtx();
    const stop = installProjectListeners(ctx);
    await settle();
    shell.handlers["open-tvl-file"]({ event: "open-tvl-file", id: 1, payload: "/d/notes.csv" });
    await settle();
    expect(ctx.sent).toEqual([]);
    expect(shell.takes).toBe(1);
    shell.pending = "/d/P.TVL";
    shell.handlers["open-tvl-file"]({ event: "open-tvl-file", id: 2, payload: "/d/P.TVL" });
    await settle();
    expect(ctx.sent).toEqual([{ open_tvl: "/d/P.TVL" }]);
    expect(shell.takes).toBe(2);
    expect(shell.pending).toBeNull();
    stop();
  });

  it.each([
    ["three files: only the first, a project", ["/d/a.tvl", "/d/b.csv", "/d/c.tvl"], [{ open_tvl: "/d/a.tvl" }]],
    ["a data file", ["file:///d/b%20c.csv"], [{ master_file: "/d/b c.csv" }]],
    ["an empty list", [], []],
  ])("a drop of %s", async (_, paths, sent) => {
    const ctx = projectCtx();
    const stop = installProjectListeners(ctx);
    await settle();
    shell.handlers["drop"]({ event: "tavlin://drag-drop", id: 3, payload: { type: "drop", paths } });
    await settle();
    expect(ctx.sent).toEqual(sent);
    stop();
  });

  it("a file dropped or opened while an action runs is refused with a message and leaves no project waiting", async () => {
    let release: () => void = () => {};
    const ctx = testCtx({
      save_current_file: () => new Promise((r) => (release = () => r(ok({ message: "File saved" })))),
      master_file: ok({ columns: ["a"], stats: [1, 1], data_preview: preview(["a"]) }),
      open_tvl: opened({ header_row: 0 }),
    });
    const stop = installProjectListeners(ctx);
    await settle();
    const saving = ctx.gateway.send({ save_current_file: "/d/a.csv", new_file_name: "x", preview_view: "filtered" });
    shell.handlers["drop"]({ event: "tavlin://drag-drop", id: 4, payload: { type: "drop", paths: ["/d/b.csv"] } });
    shell.pending = "/d/p.tvl";
    shell.handlers["open-tvl-file"]({ event: "open-tvl-file", id: 5, payload: "/d/p.tvl" });
    await settle();
    expect(keys(ctx)).toEqual(["save_current_file"]);
    expect(get(ctx).toastMessage).toMatch(/^t\(message\.busy\)/);
    // The next page start finds nothing to open by itself.
    expect(shell.pending).toBeNull();
    release();
    await saving;
    shell.handlers["drop"]({ event: "tavlin://drag-drop", id: 6, payload: { type: "drop", paths: ["/d/b.csv"] } });
    await settle();
    expect(keys(ctx)).toEqual(["save_current_file", "master_file"]);
    stop();
  });

  it("a listener that cannot be installed is only logged; the waiting project still opens", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    shell.listenFails = true;
    shell.pending = "/d/p.tvl";
    const ctx = projectCtx();
    const stop = installProjectListeners(ctx);
    await settle();
    expect(logged).toHaveBeenCalled();
    expect(ctx.sent).toEqual([{ open_tvl: "/d/p.tvl" }]);
    stop();
    logged.mockRestore();
  });

  it("a cleanup before the listener is in place removes it when it arrives and leaves the slot", async () => {
    let release = () => {};
    shell.listenGate = new Promise<void>((r) => (release = r));
    shell.pending = "/d/p.tvl";
    const ctx = projectCtx();
    const stop = installProjectListeners(ctx);
    stop();
    release();
    await settle();
    expect(shell.unlistened.sort()).toEqual(["drop", "open-tvl-file"]);
    expect(shell.takes).toBe(0);
    expect(shell.pending).toBe("/d/p.tvl");
  });
});
