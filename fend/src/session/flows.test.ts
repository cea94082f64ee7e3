import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { get, set } from "./pageStore";
import { emptySliceCache } from "../model/mainState";
import { previewOf, rowsFrom } from "../testing/previewFixture";
import { fail, ok, settle, testCtx } from "../testing/testCtx";
import {
  applyFilterSet,
  applyGroup,
  applySelection,
  changeHeaderRow,
  changeSheet,
  loadMasterFile,
  resetAll,
  resetSelection,
} from "./flows";
import type { FilterEntry } from "../model/filtersState";

const loadReply = (extra = {}) =>
  ok({ columns: ["id", "name"], stats: [1000, 2], data_preview: previewOf(1000), sheet_names: ["S1", "S2"], active_sheet: "S1", ...extra });
const entry = (column: string, name = "is in"): FilterEntry => ({ id: column + name, column, name, value: "x", sort: "None" });
const cachedRows = { ...emptySliceCache(), head: rowsFrom(0, 50) };

describe("loading a data file", () => {
  it("replaces file, counts and previews, clears selection and recipes, keeps filters and grouping", async () => {
    const ctx = testCtx({ master_file: loadReply() });
    set(ctx, {
      filterList: [entry("id")],
      groupBy: ["name"],
      recipes: [{ column: "X", value: "1" }],
      groupedPreview: previewOf(3),
      groupedStats: [3, 1],
      rowMode: "tail",
      sliceCache: { filtered: cachedRows, grouped: cachedRows },
      ui: { ...get(ctx).ui, current_folder: "/old" },
    });
    ctx.gateway.assume({ view: "grouped", grouped: true });
    set(ctx, { selectedCols: ["id"] });
    await loadMasterFile(ctx, "/data/sales.XLSX", "S2");
    expect(ctx.gateway.state.getState()).toMatchObject({ view: "filtered", grouped: false });
    expect(ctx.sent).toEqual(['{"master_file":"/data/sales.XLSX","sheet_name":"S2"}']);
    const s = get(ctx);
    expect(s).toMatchObject({
      masterPath: "/data/sales.XLSX",
      columns: ["id", "name"],
      stats: [1000, 2],
      loadedRowCount: 1000,
      filteredStats: [1000, 2],
      groupedPreview: null,
      groupedStats: [],
      previewView: "filtered",
      rememberedRowMode: { filtered: "tail", grouped: "tail" },
      sliceCache: { filtered: emptySliceCache(), grouped: emptySliceCache() },
      sheetNames: ["S1", "S2"],
      activeSheet: "S1",
      saveType: "xlsx",
      quickSaveType: "xlsx",
      headerRow: 0,
      recipes: [],
      filterList: [entry("id")],
      groupBy: ["name"],
    });
    expect(s.ui.current_folder).toBe("/data");
    expect(s.preview).toBe(s.filteredPreview);
    expect(get(ctx).selectedCols).toEqual([]);
  });

  it.each([
    ["/d/a.xls", "csv"],
    ["/d/a.TSV", "tsv"],
    ["/d/a.txt", "txt"],
    ["/d/noext", "csv"],
  ])("save type of %s is %s", async (path, type) => {
    const ctx = testCtx({ master_file: loadReply() });
    await loadMasterFile(ctx, path);
    expect(get(ctx).saveType).toBe(type);
  });

  it("a failed load shows the message looked up and leaves the file still loaded in view: its name, columns and preview", async () => {
    const ctx = testCtx({ master_file: fail("file is not found") });
    const preview = previewOf(5);
    set(ctx, { columns: ["a"], preview, masterPath: "/d/old.csv" });
    await loadMasterFile(ctx, "/d/missing.csv");
    expect(get(ctx)).toMatchObject({ columns: ["a"], preview, masterPath: "/d/old.csv", toastMessage: "t(message.file is not found)" });
  });

  it("a refused sheet puts the selector back on the sheet still loaded", async () => {
    const ctx = testCtx({ master_file: (r) => (r.sheet_name === "Bad" ? fail("Cannot open Excel file: x") : loadReply()) });
    set(ctx, { masterPath: "/d/book.xlsx", activeSheet: "S1", sheetNames: ["S1", "Bad"] });
    await changeSheet(ctx, "Bad");
    expect(get(ctx)).toMatchObject({ activeSheet: "S1", masterPath: "/d/book.xlsx" });
  });

  it("a project path refused as a data file shows nothing and changes nothing", async () => {
    const ctx = testCtx({ master_file: fail("Unsupported file type: .TVL") });
    set(ctx, { columns: ["a"] });
    await loadMasterFile(ctx, "/d/p.TVL", "S1");
    expect(get(ctx)).toMatchObject({ columns: ["a"], toastMessage: "" });
  });
});

describe("header row", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const headerCtx = () => {
    const ctx = testCtx({
      header_row: (r) => ok({ columns: ["h1"], stats: [99, 1], data_preview: { columns: ["h1"], rows: [] }, echo: r.header_row }),
    });
    set(ctx, { loadedRowCount: 100, masterPath: "/d/a.csv", groupedPreview: previewOf(3), sliceCache: { filtered: cachedRows, grouped: cachedRows } });
    ctx.gateway.assume({ view: "grouped", grouped: true });
    return ctx;
  };

  it("three changes within 400 ms send one request, for the last value", async () => {
    const ctx = headerCtx();
    set(ctx, { selectedCols: ["x"] });
    changeHeaderRow(ctx, "1");
    await vi.advanceTimersByTimeAsync(150);
    changeHeaderRow(ctx, "2");
    await vi.advanceTimersByTimeAsync(150);
    changeHeaderRow(ctx, "3");
    await vi.advanceTimersByTimeAsync(399);
    expect(ctx.sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(get(ctx).headerRow).toBe(3);
    expect(ctx.sent).toEqual(['{"header_row":3}']);
    expect(ctx.gateway.state.getState()).toMatchObject({ view: "filtered", grouped: false });
    expect(get(ctx)).toMatchObject({
      columns: ["h1"],
      stats: [99, 1],
      filteredStats: [99, 1],
      // The processor dropped its grouping: so did the page.
      groupedPreview: null,
      sliceCache: { filtered: emptySliceCache(), grouped: emptySliceCache() },
      toastMessage: "t(message.HeaderRowSetTo) : 3",
    });
    expect(get(ctx).selectedCols).toEqual([]);
  });

  it.each([
    ["", '{"header_row":0}'],
    ["0", '{"header_row":0}'],
    ["1.5", null],
    ["1e1", null],
    ["99", '{"header_row":99}'],
    ["100", null],
    ["250", null],
    ["-1", null],
    ["abc", null],
  ])("field text %j", async (text, request) => {
    const ctx = headerCtx();
    set(ctx, { headerRow: 7 });
    changeHeaderRow(ctx, text);
    await vi.advanceTimersByTimeAsync(400);
    expect(ctx.sent).toEqual(request ? [request] : []);
    if (!request) expect(get(ctx).headerRow).toBe(7);
  });

  it.each([
    ["a refused value withdraws the one waiting", ["2", "25"], null],
    ["emptied while typing, then a new value", ["2", "", "5"], '{"header_row":5}'],
    ["a fraction withdraws the whole part", ["1", "1."], null],
  ])("%s", async (_, texts, request) => {
    const ctx = headerCtx();
    set(ctx, { headerRow: 7, loadedRowCount: 18 });
    for (const text of texts) {
      changeHeaderRow(ctx, text);
      await vi.advanceTimersByTimeAsync(100);
    }
    await vi.advanceTimersByTimeAsync(400);
    expect(ctx.sent).toEqual(request ? [request] : []);
    if (!request) expect(get(ctx).headerRow).toBe(7);
  });

  it("resetting the selection clears the results and sends the current header row again", async () => {
    const ctx = headerCtx();
    set(ctx, {
      headerRow: 4,
      preview: previewOf(5),
      groupedPreview: previewOf(2),
      previewView: "grouped",
      filterList: [entry("a")],
      recipes: [{ column: "n", value: "1" }],
    });
    set(ctx, { selectedCols: ["a"] });
    resetSelection(ctx);
    expect(get(ctx)).toMatchObject({ preview: null, groupedPreview: null, previewView: "filtered", stats: [], filterList: [], recipes: [] });
    expect(get(ctx).selectedCols).toEqual([]);
    await vi.advanceTimersByTimeAsync(400);
    expect(ctx.sent).toEqual(['{"header_row":4}']);
    expect(get(ctx).columns).toEqual(["h1"]);
  });

  it("a failed header-row request changes nothing", async () => {
    const ctx = headerCtx();
    ctx.answers.header_row = fail("boom");
    set(ctx, { columns: ["a"] });
    changeHeaderRow(ctx, "2");
    await vi.advanceTimersByTimeAsync(400);
    expect(get(ctx)).toMatchObject({ columns: ["a"], toastMessage: "" });
    expect(ctx.gateway.state.getState().view).toBe("unknown");
  });
});

describe("selection and filters", () => {
  const filtered = ok({ stats: [10, 1], data_preview: previewOf(10) });

  it("a selection prunes the filter list, sets the filter column and shows the filtered view", async () => {
    const ctx = testCtx({ selected_columns: filtered });
    set(ctx, {
      masterPath: "/d/a.csv",
      filterList: [entry("A"), entry("B"), entry("C")],
      previewView: "grouped",
      rowMode: "head",
    });
    ctx.gateway.assume({ view: "grouped", grouped: true });
    await applySelection(ctx, ["C", "A"]);
    expect(ctx.sent).toEqual(['{"selected_columns":["C","A"]}']);
    expect(ctx.gateway.state.getState()).toMatchObject({ view: "filtered", grouped: true });
    expect(get(ctx)).toMatchObject({
      filterColumn: "C",
      filterList: [entry("A"), entry("C")],
      previewView: "filtered",
      rememberedRowMode: { filtered: "head" },
      stats: [10, 1],
    });
  });

  it.each([
    ["no master path", "", ["A"]],
    ["an empty list", "/d/a.csv", []],
  ])("a selection with %s sends nothing", async (_, path, list) => {
    const ctx = testCtx();
    set(ctx, { masterPath: path });
    await applySelection(ctx, list);
    expect(ctx.sent).toEqual([]);
  });

  it("a refused selection keeps the columns, as the processor keeps its table, and All columns applies again", async () => {
    const ctx = testCtx({ selected_columns: (r) => ((r.selected_columns as string[]).includes("Z") ? fail("Columns does not match!") : filtered) });
    set(ctx, { masterPath: "/d/a.csv", columns: ["A"] });
    expect(await applySelection(ctx, ["Z"])).toBe(false);
    expect(get(ctx)).toMatchObject({ columns: ["A"], toastMessage: "t(message.Columns does not match!)" });
    expect(await applySelection(ctx, [...get(ctx).columns])).toBe(true);
    expect(ctx.sent.at(-1)).toBe('{"selected_columns":["A"]}');
  });

  it("a filter set then asks for the filter column's information of the current view", async () => {
    const info = { dtype: "object", forced: false, unique_count: 3, null_count: 0, col_filters: ["is in"] };
    const ctx = testCtx({ apply_filter_set: filtered, column_info_curr: ok({ column: "A", info }) });
    set(ctx, { masterPath: "/d/a.csv", filterColumn: "A", filterList: [entry("A")] });
    await applyFilterSet(ctx, [entry("A")]);
    expect(ctx.sent).toEqual([JSON.stringify({ apply_filter_set: [entry("A")] }), '{"column_info_curr":"A"}']);
    expect(get(ctx)).toMatchObject({ columnInfo: info, offeredFilterNames: ["is in"], filterList: [entry("A")] });
  });

  it("with no filter column the information is cleared, not asked for", async () => {
    const ctx = testCtx({ apply_filter_set: filtered });
    set(ctx, { masterPath: "/d/a.csv", filterColumn: null, columnInfo: { dtype: "x", unique_count: 1, null_count: 0, col_filters: [] } });
    await applyFilterSet(ctx, [entry("A")]);
    expect(ctx.sent).toHaveLength(1);
    expect(get(ctx)).toMatchObject({ columnInfo: null, offeredFilterNames: [] });
  });

  it("a refused filter list says why, marked when repeated, and leaves the filtered view as it was", async () => {
    const why = 'Filter "> greater than" on Price needs a number or a date, not "abc"';
    const ctx = testCtx({ apply_filter_set: fail(why) });
    const preview = previewOf(3);
    set(ctx, { masterPath: "/d/a.csv", preview, filteredPreview: preview });
    await applyFilterSet(ctx, [entry("A")]);
    expect(get(ctx)).toMatchObject({ toastMessage: `t(message.${why})`, preview, filteredPreview: preview });
    await applyFilterSet(ctx, [entry("A")]);
    expect(get(ctx).toastMessage).toBe(`t(message.${why})!`);
  });

  it("an empty filter list sends nothing and says so", async () => {
    const ctx = testCtx();
    set(ctx, { masterPath: "/d/a.csv" });
    await applyFilterSet(ctx, []);
    expect(ctx.sent).toEqual([]);
    expect(get(ctx).toastMessage).toBe("t(message.noFiltersApply)");
  });
});

describe("grouping", () => {
  it("without a file asks for one, marked so a repeat shows again", async () => {
    const ctx = testCtx();
    await applyGroup(ctx);
    expect(get(ctx).toastMessage).toBe("t(message.selectFile)");
    await applyGroup(ctx);
    expect(get(ctx).toastMessage).toBe("t(message.selectFile)!");
    expect(ctx.sent).toEqual([]);
  });

  it("the same failure twice shows raw, the second time marked", async () => {
    const ctx = testCtx({ apply_sql_builder: fail("Group column not found: X") });
    set(ctx, { masterPath: "/d/a.csv" });
    await applyGroup(ctx);
    const first = get(ctx).toastMessage;
    await applyGroup(ctx);
    expect([first, get(ctx).toastMessage]).toEqual(["Group column not found: X ", "Group column not found: X !"]);
  });

  it("a pivot result shows the grouped view and keeps its value columns", async () => {
    const preview = { columns: ["Region", "2023 Sales Sum", "2024 Sales Sum"], rows: [] };
    const ctx = testCtx({ apply_sql_builder: ok({ stats: [2, 3], data_preview: preview }) });
    set(ctx, { masterPath: "/d/a.csv", groupBy: ["Region"], pivotColumns: ["Year"], rowMode: "full", sliceCache: { filtered: cachedRows, grouped: cachedRows } });
    await applyGroup(ctx, { total_row: true });
    expect(JSON.parse(ctx.sent[0]).total_row).toBe(true);
    expect(ctx.gateway.state.getState()).toMatchObject({ view: "grouped", grouped: true });
    expect(get(ctx)).toMatchObject({
      groupedPreview: preview,
      preview,
      groupedStats: [2, 3],
      stats: [2, 3],
      previewView: "grouped",
      rememberedRowMode: { grouped: "full" },
      sliceCache: { filtered: cachedRows, grouped: emptySliceCache() },
      pivotResultColumns: ["2023 Sales Sum", "2024 Sales Sum"],
      toastMessage: "Grouping applied ",
    });
  });
});

describe("reset", () => {
  it("without a file still sends reset_master and leaves the page empty; screen state stays", async () => {
    const ctx = testCtx({ reset_master: undefined });
    set(ctx, {
      masterPath: "/d/a.csv",
      columns: ["a"],
      headerRow: 2,
      loadedRowCount: 10,
      preview: previewOf(3),
      groupedPreview: previewOf(3),
      filterList: [entry("a")],
      groupBy: ["a"],
      recipes: [{ column: "n", value: "1" }],
      previewView: "grouped",
      rowMode: "tail",
      zoom: 1.5,
      activeTab: "group",
      saveName: "keep",
    });
    await resetAll(ctx);
    await settle();
    expect(ctx.sent).toEqual(['{"reset_master":true}']);
    expect(get(ctx)).toMatchObject({
      masterPath: null,
      columns: [],
      headerRow: 0,
      loadedRowCount: 0,
      preview: null,
      groupedPreview: null,
      filteredPreview: null,
      filterList: [],
      groupBy: [],
      recipes: [],
      previewView: "filtered",
      rowMode: "tail",
      zoom: 1.5,
      activeTab: "group",
      saveName: "keep",
    });
  });
});
