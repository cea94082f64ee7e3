// Request order against a processor that keeps state: what the page shows and
// saves must be what the processor holds at each request's place in the line.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { get, set } from "./pageStore";
import { fakeCtx } from "../testing/testCtx";
import { applyFilterSet, applyGroup, changeHeaderRow, fetchColumnInfo, loadMasterFile, resetSelection } from "./flows";
import { saveView } from "../workflows/save";
import { changeRowMode, setPreviewFrame, switchView, watchPreviewData } from "../preview/preview";
import { openProject, saveProject } from "../workflows/project";
import { quickApplySave } from "../saved/flows";
import { fakeProcessor, table, type Table } from "../testing/fakeProcessor";

vi.mock("../native/shell", () => ({}));

const REGIONS = ["East", "West", "North"];
/** 30 rows: stores S0..S4, regions in turn. */
const SALES: Table = table(
  ["Store", "Region", "Sales"],
  ...Array.from({ length: 30 }, (_, i) => [`S${i % 5}`, REGIONS[i % 3], i]),
);
const PROJECT_SETTINGS = {
  filter_sets: [{ id: "f1", column: "Region", name: "is in", value: "East", sort: "None" }],
  group_by: ["Store"],
  result_cols: [],
  conditions: [],
  having: [],
  order_by: [],
  total_column: false,
  total_row: false,
};

const east = SALES.rows.filter((r) => r.Region === "East");

function page(settings: Record<string, Record<string, unknown>> = {}) {
  const fake = fakeProcessor({ files: { "/d/sales.csv": SALES, "/d/p.tvl": SALES }, settings });
  const ctx = fakeCtx(fake);
  setPreviewFrame(ctx, (cb) => cb());
  const stop = watchPreviewData(ctx);
  return { ctx, fake, stop };
}

const actions = (sent: string[]) => sent.map((t) => Object.keys(JSON.parse(t))[0]);

describe("project replay with rows shown", () => {
  it.each(["head", "tail", "full"] as const)("in %s, each view's rows are its own", async (mode) => {
    const { ctx, fake, stop } = page({ "/d/p.tvl": PROJECT_SETTINGS });
    set(ctx, { rowMode: mode });
    await openProject(ctx, "/d/p.tvl");
    await fake.drain();
    expect(get(ctx).previewView).toBe("grouped");
    const grouped = get(ctx).sliceCache.grouped;
    expect((mode === "full" ? grouped.full : grouped[mode]).map((r) => r.Store)).toEqual(["S0", "S3", "S1", "S4", "S2"]);

    await switchView(ctx, "filtered");
    await fake.drain();
    const cache = get(ctx).sliceCache.filtered;
    const rows = mode === "full" ? cache.full : cache[mode];
    expect(rows).toEqual(east);
    expect(get(ctx).filteredStats).toEqual([10, 3]);
    stop();
  });
});

describe("header row after a grouping", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("drops the grouped view, so the Grouped view shows and saves nothing", async () => {
    const { ctx, fake, stop } = page();
    await loadMasterFile(ctx, "/d/sales.csv");
    set(ctx, { groupBy: ["Store"] });
    await applyGroup(ctx);
    expect(get(ctx).groupedStats).toEqual([5, 2]);

    changeHeaderRow(ctx, "1");
    await vi.advanceTimersByTimeAsync(400);
    await fake.drain();
    expect(get(ctx)).toMatchObject({ groupedPreview: null, groupedStats: [], previewView: "filtered", stats: [29, 3] });
    expect(get(ctx).preview?.columns).toEqual(["S0", "East", "0"]);

    await switchView(ctx, "grouped");
    await changeRowMode(ctx, "head");
    await saveView(ctx);
    await fake.drain();
    expect(actions(fake.sent)).toEqual(["master_file", "apply_sql_builder", "header_row"]);
    expect(fake.saved).toEqual([]);
    expect(get(ctx).sliceCache.grouped.head).toEqual([]);

    // The filtered view saves the table shown.
    await switchView(ctx, "filtered");
    await saveView(ctx);
    await fake.drain();
    expect(fake.saved.map((f) => [f.table.columns, f.table.rows.length])).toEqual([[["S0", "East", "0"], 29]]);
    stop();
  });

  it("a header row sent while the grouped view shows takes the page off it before the save can be sent", async () => {
    const { ctx, fake, stop } = page();
    await loadMasterFile(ctx, "/d/sales.csv");
    set(ctx, { groupBy: ["Store"] });
    await applyGroup(ctx);
    fake.hold();
    changeHeaderRow(ctx, "1");
    await vi.advanceTimersByTimeAsync(400);
    // The reply is still out: the grouping is already gone from the page.
    expect(get(ctx)).toMatchObject({ groupedPreview: null, previewView: "filtered" });
    fake.release();
    await fake.drain();
    stop();
  });
});

describe("a header row typed just before", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("the selection reset sends the row typed, once", async () => {
    const { ctx, fake, stop } = page();
    await loadMasterFile(ctx, "/d/sales.csv");
    changeHeaderRow(ctx, "3");
    await vi.advanceTimersByTimeAsync(100);
    resetSelection(ctx);
    await vi.advanceTimersByTimeAsync(400);
    await fake.drain();
    expect(fake.sent.slice(1)).toEqual(['{"header_row":3}']);
    expect(get(ctx)).toMatchObject({ headerRow: 3, headerRowAsked: null, stats: [27, 3] });
    expect(get(ctx).preview?.columns).toEqual(["S2", "North", "2"]);
    stop();
  });

  it("a project saved stores the row typed", async () => {
    const { ctx, fake, stop } = page();
    await loadMasterFile(ctx, "/d/sales.csv");
    changeHeaderRow(ctx, "3");
    await saveProject(ctx, "p.tvl");
    await fake.drain();
    expect(fake.projects["/d/p.tvl"].header_row).toBe(3);
    await vi.advanceTimersByTimeAsync(400);
    stop();
  });
});

describe("a view the processor has no result for", () => {
  it("a switch to grouped with no grouping known is not sent at all", async () => {
    const { ctx, fake, stop } = page();
    await loadMasterFile(ctx, "/d/sales.csv");
    set(ctx, { groupedPreview: { columns: ["x"], rows: [] }, groupedStats: [1, 1] });
    await switchView(ctx, "grouped");
    await changeRowMode(ctx, "tail");
    await fake.drain();
    expect(actions(fake.sent)).toEqual(["master_file"]);
    expect(get(ctx).sliceCache.grouped.tail).toEqual([]);
    stop();
  });
});

describe("a quick apply reloads the file in the processor", () => {
  async function groupedEast(ctx: Parameters<typeof applyGroup>[0]) {
    await loadMasterFile(ctx, "/d/sales.csv");
    await applyFilterSet(ctx, [{ id: "f", column: "Region", name: "is in", value: "East", sort: "None" }]);
    set(ctx, { groupBy: ["Store"] });
    await applyGroup(ctx);
  }
  const quick = (path: string) => ({ quickSetPath: path, groupSets: [{ name: path, data: { group_by: ["Store"] } }] });

  it.each([
    ["saved", "/sets/g.json"],
    ["refused after the reload", "/sets/missing.json"],
  ])("%s: the grouping goes and the filtered view's rows agree with its counts", async (_, setPath) => {
    const { ctx, fake, stop } = page();
    await groupedEast(ctx);
    set(ctx, quick(setPath));
    await quickApplySave(ctx);
    await fake.drain();
    expect(get(ctx)).toMatchObject({ groupedPreview: null, groupedStats: [], previewView: "filtered", filteredStats: [30, 3], stats: [30, 3] });
    await changeRowMode(ctx, "head");
    await fake.drain();
    expect(get(ctx).sliceCache.filtered.head).toHaveLength(30);

    // The Grouped view shows and saves nothing.
    fake.sent.length = 0;
    await switchView(ctx, "grouped");
    await saveView(ctx);
    await fake.drain();
    expect(fake.saved).toEqual([]);
    stop();
  });

  it("refused before the reload: the processor still groups, and so does the page", async () => {
    const { ctx, fake, stop } = page();
    await groupedEast(ctx);
    set(ctx, { ...quick("/sets/g.json"), masterPath: "/d/gone.csv" });
    await quickApplySave(ctx);
    await fake.drain();
    expect(actions(fake.sent).slice(-2)).toEqual(["quick_filter_apply_save", "switch_preview"]);
    expect(get(ctx)).toMatchObject({ previewView: "grouped", groupedStats: [5, 2], filteredStats: [10, 3] });
    stop();
  });
});

describe("a project without a filter list", () => {
  it("opens with an empty list, and a project saved after stores none", async () => {
    const { ctx, fake, stop } = page({ "/d/p.tvl": { group_by: ["Store"] } });
    set(ctx, { filterList: [{ id: "old", column: "Region", name: "is in", value: "West", sort: "None" }] });
    await openProject(ctx, "/d/p.tvl");
    await fake.drain();
    expect(get(ctx).filterList).toEqual([]);
    set(ctx, { saveType: "tvl" });
    await saveView(ctx);
    await fake.drain();
    expect(fake.projects["/d/p_flt.tvl"]?.filter_sets).toEqual([]);
    stop();
  });
});

describe("column facts after a grouping", () => {
  it("are those of the filtered table: the processor's view goes back first", async () => {
    const { ctx, fake, stop } = page();
    await loadMasterFile(ctx, "/d/sales.csv");
    set(ctx, { groupBy: ["Store"] });
    await applyGroup(ctx);
    await fake.drain();
    fake.sent.length = 0;
    const info = await fetchColumnInfo(ctx, "Region", "curr");
    expect(actions(fake.sent)).toEqual(["switch_preview", "column_info_curr"]);
    expect((info as unknown as { unique: number }).unique).toBe(3);
    stop();
  });
});
