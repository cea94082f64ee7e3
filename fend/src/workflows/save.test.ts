import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { get, set, type PageCtx } from "../session/pageStore";
import { previewOf } from "../testing/previewFixture";
import { fail, fakeCtx, ok, testCtx } from "../testing/testCtx";
import { fakeProcessor, table } from "../testing/fakeProcessor";
import { applyFilterSet, applyGroup, applySelection, changeHeaderRow, loadMasterFile } from "../session/flows";
import { switchView } from "../preview/preview";
import { saveView } from "./save";
import { saveProject } from "./project";

vi.mock("./project", () => ({ saveProject: vi.fn(async () => undefined) }));

describe("saving the view", () => {
  it.each([
    ["default name beside the master", "", "csv", "filtered", '{"save_current_file":"/d/sales.csv","new_file_name":"sales_flt.csv","preview_view":"filtered"}'],
    ["typed name and type, grouped", "out", "xlsx", "grouped", '{"save_current_file":"/d/sales.csv","new_file_name":"out.xlsx","preview_view":"grouped"}'],
  ] as const)("%s", async (_, saveName, saveType, view, request) => {
    const ctx = testCtx({ save_current_file: ok({ message: "File saved", saved_path: "/d/sales_flt_1.csv" }) });
    set(ctx, { masterPath: "/d/sales.csv", saveName, saveType, previewView: view, preview: previewOf(3) });
    await saveView(ctx);
    expect(ctx.sent).toEqual([request]);
    expect(get(ctx).toastMessage).toBe("t(message.fileSavedAs): sales_flt_1.csv");
  });

  it("names the file the processor wrote, a backslash being part of its name", async () => {
    const ctx = testCtx({ save_current_file: ok({ message: "File saved", saved_path: "/d/a\\b.csv" }) });
    set(ctx, { masterPath: "/d/sales.csv", saveName: "a\\b", saveType: "csv", preview: previewOf(3) });
    await saveView(ctx);
    expect(JSON.parse(ctx.sent[0]).new_file_name).toBe("a\\b.csv");
    expect(get(ctx).toastMessage).toBe("t(message.fileSavedAs): a\\b.csv");
  });

  it("type tvl saves a project named after the master, and nothing else", async () => {
    const ctx = testCtx();
    set(ctx, { masterPath: "/d/sales.csv", saveType: "tvl", preview: previewOf(3) });
    await saveView(ctx);
    expect(saveProject).toHaveBeenCalledWith(ctx, "sales_flt.tvl");
    expect(ctx.sent).toEqual([]);
  });

  it("sends nothing without columns in the preview, and shows a refusal looked up", async () => {
    const ctx = testCtx({ save_current_file: fail("No master file loaded") });
    set(ctx, { masterPath: "/d/sales.csv", preview: { columns: [], rows: [] } });
    await saveView(ctx);
    expect(ctx.sent).toEqual([]);
    expect(get(ctx).toastMessage).toBe("t(message.nothingToSave)");
    set(ctx, { preview: previewOf(2) });
    await saveView(ctx);
    expect(get(ctx).toastMessage).toBe("t(message.No master file loaded)");
  });
});

// Against the processor stand-in that keeps its tables: the file written is the
// table the named view shows, whatever the processor's own view was left at.
describe("what is saved is what is shown", () => {
  const SALES = table(["Store", "Region"], ["S0", "East"], ["S1", "West"], ["S0", "West"], ["S2", "East"]);
  const pick = (...stores: number[]) => stores.map((i) => SALES.rows[i]);

  async function loaded(): Promise<PageCtx & { fake: ReturnType<typeof fakeProcessor> }> {
    const ctx = fakeCtx(fakeProcessor({ files: { "/d/sales.csv": SALES } }));
    await loadMasterFile(ctx, "/d/sales.csv");
    return ctx;
  }

  it.each([
    ["nothing but a grouping", async (_: PageCtx) => {}, SALES.columns, pick(0, 1, 2, 3)],
    ["a selection", async (ctx: PageCtx) => applySelection(ctx, ["Region"]), ["Region"], SALES.rows.map((r) => ({ Region: r.Region }))],
    [
      "a filter list",
      async (ctx: PageCtx) => applyFilterSet(ctx, [{ id: "f", column: "Region", name: "is in", value: "East", sort: "None" }]),
      SALES.columns,
      pick(0, 3),
    ],
  ])("after %s, the Filtered view saves its own table, not the grouping", async (_, before, columns, rows) => {
    const ctx = await loaded();
    await before(ctx);
    set(ctx, { groupBy: ["Store"] });
    await applyGroup(ctx);
    await switchView(ctx, "filtered");
    await saveView(ctx);
    await ctx.fake.drain();
    expect(ctx.fake.saved.map((f) => f.table)).toEqual([{ columns, rows }]);
  });

  it("the Grouped view saves the grouping whatever the processor shows", async () => {
    const ctx = await loaded();
    set(ctx, { groupBy: ["Store"] });
    await applyGroup(ctx);
    await applySelection(ctx, ["Store"]);
    await switchView(ctx, "grouped");
    await saveView(ctx);
    await ctx.fake.drain();
    expect(ctx.fake.saved.map((f) => f.table.columns)).toEqual([["Store", "count"]]);
  });

  describe("after a header-row change", () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it("the empty Grouped view says there is nothing to save and sends nothing", async () => {
      const ctx = await loaded();
      set(ctx, { groupBy: ["Store"] });
      await applyGroup(ctx);
      changeHeaderRow(ctx, "1");
      await vi.advanceTimersByTimeAsync(400);
      await ctx.fake.drain();
      await switchView(ctx, "grouped");
      const sent = ctx.fake.sent.length;
      const said: string[] = [];
      for (let i = 0; i < 2; i++) {
        await saveView(ctx);
        said.push(get(ctx).toastMessage);
      }
      expect(ctx.fake.sent.length).toBe(sent);
      expect(ctx.fake.saved).toEqual([]);
      // Marked, so the second click shows the message again.
      expect(said.sort()).toEqual(["t(message.nothingToSave)", "t(message.nothingToSave)!"]);
    });
  });
});
