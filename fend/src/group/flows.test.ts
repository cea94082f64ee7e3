import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { get, set } from "../session/pageStore";
import { initialGroupState } from "../model/groupState";
import { fail, ok, testCtx } from "../testing/objectTestCtx";
import { resetGroupState, saveGroupSet, toggleTotal, addGroupBy, addOrder, deleteName, reorder } from "./flows";
import { applyGroup, changeHeaderRow, loadMasterFile } from "../session/flows";
import { fakeCtx } from "../testing/testCtx";
import { fakeProcessor, table } from "../testing/fakeProcessor";
import { openProject } from "../workflows/project";
import { orderChoices } from "./builder";

describe("totals", () => {
  it("only change the state in the filtered view", async () => {
    const ctx = testCtx();
    set(ctx, { masterPath: "/d/a.csv", groupBy: ["Region"] });
    await toggleTotal(ctx, "total_row", true);
    expect(get(ctx).totalRow).toBe(true);
    expect(ctx.sent).toEqual([]);
  });

  it("re-apply at once with the new value in the grouped view", async () => {
    const ctx = testCtx({ apply_sql_builder: ok({ stats: [1, 2], data_preview: { columns: ["Region", "Total"], rows: [] } }) });
    set(ctx, { masterPath: "/d/a.csv", groupBy: ["Region"], previewView: "grouped", totalRow: true });
    await toggleTotal(ctx, "total_column", true);
    expect(get(ctx).totalColumn).toBe(true);
    expect(ctx.sent).toHaveLength(1);
    expect(ctx.sent[0]).toMatchObject({ apply_sql_builder: true, group_by: ["Region"], total_column: true, total_row: true });
  });
});

describe("saving a group set", () => {
  it("asks for a file first, marked", async () => {
    const ctx = testCtx();
    await saveGroupSet(ctx);
    await saveGroupSet(ctx);
    expect(ctx.sent).toEqual([]);
    expect(get(ctx).toastMessage).toBe("t(message.selectFile)!");
  });

  it.each([
    ["a saved path", ok({ message: "Group settings are saved", file_path: "/d/groups/q1_1.json" }), "Group settings saved as q1_1.json ", false],
    ["a reply without a path", ok(), "Group settings saved as group.json ", false],
    ["a failure, raw and marked", fail("Error: disk full"), "Error: disk full ", true],
  ])("%s", async (_, reply, toast, staysOpen) => {
    const ctx = testCtx({ save_group_set: reply });
    set(ctx, { masterPath: "/d/sales.csv", groupSetName: "q1", groupSaveOpen: true, groupBy: ["Region"] });
    await saveGroupSet(ctx);
    expect(ctx.sent).toHaveLength(1);
    expect(ctx.sent[0].file_name).toBe("q1");
    expect(get(ctx).toastMessage).toBe(toast);
    expect(get(ctx).groupSaveOpen).toBe(staysOpen);
    expect(get(ctx).groupSetName).toBe(staysOpen ? "q1" : "");
  });
});

describe("builder flows", () => {
  it("a repeated group-by column shows the translated message", () => {
    const ctx = testCtx();
    set(ctx, { groupBy: ["Region"], gbPick: "Region" });
    addGroupBy(ctx);
    expect(get(ctx).toastMessage).toBe("t(message.groupByExists)");
    expect(get(ctx).groupBy).toEqual(["Region"]);
  });

  it("a pivot grouping's value columns can be ordered by until the pivot goes, which drops the entry with a message", async () => {
    const pivot = { stats: [2, 3], data_preview: { columns: ["Region", "2023", "2024"], rows: [] } };
    const ctx = testCtx({ apply_sql_builder: ok(pivot) });
    const sum = { id: "r", agg: "Sum", column: "Sales", name: "Sales Sum" };
    set(ctx, { masterPath: "/d/a.csv", groupBy: ["Region"], pivotColumns: ["Year"], resultColumns: [sum] });
    // Before the first Apply no value column is known; the result's name would not be there.
    expect(orderChoices(get(ctx))).toEqual(["Region"]);
    await applyGroup(ctx);
    expect(orderChoices(get(ctx))).toEqual(["Region", "2023", "2024"]);
    set(ctx, { orderPick: "2024" });
    addOrder(ctx);
    expect(get(ctx).orderBy.map((o) => o.column)).toEqual(["2024"]);
    deleteName(ctx, "pivotColumns", "Year");
    expect(get(ctx).orderBy).toEqual([]);
    expect(get(ctx).toastMessage).toBe("t(message.groupEntriesDropped)");
  });

  it("a drag moves the entry within its list", () => {
    const ctx = testCtx();
    set(ctx, { groupBy: ["a", "b", "c"] });
    reorder(ctx, "groupBy", 2, 0);
    expect(get(ctx).groupBy).toEqual(["c", "a", "b"]);
  });

  it("reset empties lists, pickers, fields and closes the save panel", () => {
    const ctx = testCtx();
    set(ctx, {
      groupBy: ["Region"],
      pivotColumns: ["Year"],
      pivotSortMap: { Year: "ASC" },
      pivotResultColumns: ["2023"],
      totalColumn: true,
      totalRow: true,
      condOp: "LIKE",
      condJoin: "OR",
      havingOp: "=",
      orderDirection: "DESC",
      resultName: "x",
      groupSetName: "n",
      groupSaveOpen: true,
      masterPath: "/d/a.csv",
    });
    resetGroupState(ctx);
    const s = get(ctx);
    const group = Object.fromEntries(Object.keys(initialGroupState()).map((k) => [k, s[k as keyof typeof s]]));
    expect(group).toEqual(initialGroupState());
    expect(s.masterPath).toBe("/d/a.csv");
  });
});

describe("a header row that takes columns away", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  // Header row 1 names the columns Store, Region and n: a, b and c are gone.
  const FILE = table(["a", "b", "c"], ["Store", "Region", "n"], ["S0", "East", 1], ["S1", "West", 2]);
  const result = (id: string, agg: string, column: string) => ({ id, agg, column, name: "" });
  const condition = (id: string, column: string) => ({ id, column, op: "=", value: "2021", join: "AND" as const });

  async function headerRow(groupState: Parameters<typeof set>[1]) {
    const ctx = fakeCtx(fakeProcessor({ files: { "/d/a.csv": FILE } }));
    await loadMasterFile(ctx, "/d/a.csv");
    set(ctx, groupState);
    changeHeaderRow(ctx, "1");
    await vi.advanceTimersByTimeAsync(400);
    await ctx.fake.drain();
    return ctx;
  }

  it("drops the condition, group-by, pivot and result entries naming them, and says so", async () => {
    const ctx = await headerRow({
      conditions: [condition("k1", "a"), condition("k2", "Store")],
      condColumn: "a",
      groupBy: ["Store", "a"],
      pivotColumns: ["b"],
      pivotSortMap: { b: "ASC" },
      resultColumns: [result("r1", "Sum", "n"), result("r2", "Sum", "c")],
      having: [{ id: "h", column: "c Sum", op: ">", value: "1" }],
      gbPick: "a",
    });
    expect(get(ctx)).toMatchObject({
      columns: ["Store", "Region", "n"],
      conditions: [condition("k2", "Store")],
      condColumn: null,
      groupBy: ["Store"],
      pivotColumns: [],
      pivotSortMap: {},
      resultColumns: [result("r1", "Sum", "n")],
      having: [],
      gbPick: null,
      toastMessage: "t(message.groupColumnsRemoved)",
    });
  });

  it("a project whose header row takes a condition's column away drops it, so the next grouping is sent without it", async () => {
    const fake = fakeProcessor({ files: { "/d/p.tvl": FILE, "/d/a.csv": FILE }, settings: { "/d/p.tvl": { header_row: 1 } } });
    const ctx = fakeCtx(fake);
    await loadMasterFile(ctx, "/d/a.csv");
    set(ctx, { conditions: [condition("k1", "a"), condition("k2", "b")] });
    await openProject(ctx, "/d/p.tvl");
    await fake.drain();
    expect(get(ctx)).toMatchObject({ columns: ["Store", "Region", "n"], conditions: [], toastMessage: "t(message.groupColumnsRemoved)" });
    set(ctx, { groupBy: ["Store"] });
    await applyGroup(ctx);
    await fake.drain();
    const last = JSON.parse(fake.sent[fake.sent.length - 1]);
    expect(last).toMatchObject({ apply_sql_builder: true, conditions: [], group_by: ["Store"] });
  });

  it("keeps entries whose columns remain, with the header-row message", async () => {
    const ctx = await headerRow({ groupBy: ["Region"], resultColumns: [result("r1", "Sum", "n")] });
    expect(get(ctx)).toMatchObject({ groupBy: ["Region"], resultColumns: [result("r1", "Sum", "n")], toastMessage: "t(message.HeaderRowSetTo) : 1" });
  });
});
