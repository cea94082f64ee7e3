import { beforeEach, describe, expect, it, vi } from "vitest";
import { get, set } from "../session/pageStore";
import { ok, settle, testCtx } from "../testing/testCtx";
import { chooseFile, countsLine, fileChipText, matchingColumns, selectToolTab, selectViewTab, shownFileLine, slideFrom } from "./screen";
import { watchStartSettings } from "./mount";
import { openProject } from "../workflows/project";
import { enterFilterPage, enterQuickMode, leaveQuickMode, openSavedTab } from "../saved/flows";
import { previewOf } from "../testing/previewFixture";

vi.mock("../workflows/project", () => ({ openProject: vi.fn(async () => undefined), installProjectListeners: vi.fn(() => () => {}) }));
vi.mock("../saved/flows", () => ({
  openSavedTab: vi.fn(async () => undefined),
  enterQuickMode: vi.fn(async () => undefined),
  leaveQuickMode: vi.fn(async () => undefined),
  enterFilterPage: vi.fn(async () => undefined),
}));

beforeEach(() => vi.clearAllMocks());

describe("which file is shown", () => {
  const t = (k: string) => `t(${k})`;
  it.each([
    ["/d/old.csv", "old.csv", "t(labels.file): old.csv"],
    ["", "t(buttons.selectFile)", "t(labels.noFile)"],
    [null, "t(buttons.selectFile)", "t(labels.noFile)"],
  ])("%j", (path, chip, line) => {
    expect(fileChipText(path, t)).toBe(chip);
    expect(shownFileLine(path, t)).toBe(line);
  });
});

describe("file dialog", () => {
  it("offers data files then all files, starting in the current folder when there is one", async () => {
    const ctx = testCtx();
    const open = vi.fn(async () => null);
    await chooseFile(ctx, open);
    set(ctx, { ui: { ...get(ctx).ui, current_folder: "/home/u/data" } });
    await chooseFile(ctx, open);
    expect(JSON.stringify(open.mock.calls)).toBe(
      JSON.stringify([
        [{ multiple: false, directory: false, filters: [
          { name: "Data Files", extensions: ["tvl", "xlsx", "xls", "xlsm", "xlsb", "csv", "tsv", "txt"] },
          { name: "All Files", extensions: ["*"] }] }],
        [{ multiple: false, directory: false, defaultPath: "/home/u/data", filters: [
          { name: "Data Files", extensions: ["tvl", "xlsx", "xls", "xlsm", "xlsb", "csv", "tsv", "txt"] },
          { name: "All Files", extensions: ["*"] }] }],
      ]),
    );
    expect(ctx.sent).toEqual([]);
  });

  it("a project goes to the project flow, never loaded as data", async () => {
    const ctx = testCtx();
    await chooseFile(ctx, async () => "file:///home/u/My%20Work.TVL");
    expect(openProject).toHaveBeenCalledWith(ctx, "/home/u/My Work.TVL");
    expect(ctx.sent).toEqual([]);
  });

  it("a data file is loaded without a sheet, through its local path", async () => {
    const ctx = testCtx({ master_file: ok({ columns: [], stats: [0, 0], data_preview: { columns: [], rows: [] } }) });
    await chooseFile(ctx, async () => ["file:///C:/d/a%20b.csv"]);
    expect(ctx.sent).toEqual(['{"master_file":"C:/d/a b.csv"}']);
  });
});

describe("tabs", () => {
  const loaded = () => {
    const ctx = testCtx({ switch_preview: ok() });
    set(ctx, { filteredPreview: previewOf(5), groupedPreview: previewOf(2), filteredStats: [5, 2], groupedStats: [2, 2] });
    return ctx;
  };

  it.each([
    ["group", "filters", "group", "grouped"],
    ["filters", "group", "filters", "filtered"],
  ] as const)("tool tab %s from %s", async (tab, from, active, view) => {
    const ctx = loaded();
    set(ctx, { activeTab: from, previewView: from === "group" ? "grouped" : "filtered" });
    await selectToolTab(ctx, tab);
    expect(get(ctx)).toMatchObject({ activeTab: active, previewView: view });
  });

  it("the Saved tab opens through its own flow, and only when not active", async () => {
    const ctx = loaded();
    await selectToolTab(ctx, "saved");
    set(ctx, { activeTab: "saved" });
    await selectToolTab(ctx, "saved");
    expect(openSavedTab).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["grouped", "filters", "group"],
    ["filtered", "group", "filters"],
    ["grouped", "saved", "saved"],
    ["filtered", "saved", "saved"],
  ] as const)("view tab %s with %s active leaves %s active", async (view, tab, after) => {
    const ctx = loaded();
    set(ctx, { activeTab: tab, previewView: view === "grouped" ? "filtered" : "grouped" });
    await selectViewTab(ctx, view);
    expect(get(ctx)).toMatchObject({ activeTab: after, previewView: view });
  });

  it.each([
    ["group", "filters", "left"],
    ["saved", "filters", "left"],
    ["filters", "group", "right"],
    ["saved", "group", "right"],
    ["group", "saved", "right"],
    ["filters", "saved", "right"],
  ] as const)("from %s, %s slides in from the %s", (_from, to, side) => {
    expect(slideFrom(to)).toBe(side);
  });
});

describe("column list and counts", () => {
  it.each([
    ["", ["Name", "name2", "City"]],
    ["  NAME ", ["Name", "name2"]],
    ["x", []],
  ])("search %j", (search, shown) => {
    expect(matchingColumns(["Name", "name2", "City"], search)).toEqual(shown);
  });

  it("counts follow the shown view and are blank without its stats", () => {
    const ctx = testCtx();
    set(ctx, { filteredStats: [1000, 3], groupedStats: [], zoom: 1.3 });
    expect(countsLine(get(ctx), (k) => k)).toBe("labels.columns: 3 | labels.rows: 1000 | 130%");
    set(ctx, { previewView: "grouped" });
    expect(countsLine(get(ctx), (k) => k)).toBe("labels.columns:  | labels.rows:  | 130%");
  });
});

describe("settings read at start", () => {
  it("quick mode and the filter page open the Saved tab when they turn on, not when they stay; quick mode turned off gives the window back", async () => {
    const ctx = testCtx();
    const stop = watchStartSettings(ctx);
    const ui = get(ctx).ui;
    set(ctx, { ui: { ...ui, quick_mode: true, filter_page: true } });
    set(ctx, { ui: { ...get(ctx).ui, dark_mode: true } });
    set(ctx, { ui: { ...get(ctx).ui, quick_mode: false } });
    await settle();
    expect(enterQuickMode).toHaveBeenCalledTimes(1);
    expect(enterFilterPage).toHaveBeenCalledTimes(1);
    expect(leaveQuickMode).toHaveBeenCalledTimes(1);
    set(ctx, { ui: { ...get(ctx).ui, filter_page: false } });
    expect(leaveQuickMode).toHaveBeenCalledTimes(1);
    stop();
  });
});
