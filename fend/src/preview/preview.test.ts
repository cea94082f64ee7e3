import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { get, set } from "../session/pageStore";
import { emptySliceCache, type View } from "../model/mainState";
import { previewOf, rowsFrom } from "../testing/previewFixture";
import { ok, settle, testCtx, type TestCtx } from "../testing/testCtx";
import {
  changeRowMode,
  fetchWindow,
  onPreviewScroll,
  setPreviewFrame,
  setPreviewScroller,
  switchView,
  watchPreviewData,
} from "./preview";
import { applySelection } from "../session/flows";
import type { Request } from "../native/backend";

const sliceAnswer = (total: number) => (r: Request) => {
  const limit = Math.min(Number(r.limit), total);
  const start = r.mode === "head" ? 0 : r.mode === "tail" ? total - limit : Math.min(Number(r.offset), total - limit);
  return ok({ data_preview: { columns: ["id", "name"], rows: rowsFrom(start, limit), start, total } });
};

/** A loaded 1000-row file shown in the filtered view, with a 3-row grouped result. */
function loaded(total = 1000): TestCtx {
  const ctx = testCtx({ get_preview_slice: sliceAnswer(total), switch_preview: ok() });
  setPreviewFrame(ctx, (cb) => cb());
  const preview = previewOf(total);
  set(ctx, {
    masterPath: "/d/a.csv",
    preview,
    filteredPreview: preview,
    stats: [total, 2],
    filteredStats: [total, 2],
    groupedPreview: previewOf(3),
    groupedStats: [3, 2],
  });
  ctx.gateway.assume({ view: "filtered", grouped: true });
  return ctx;
}

const slice = (mode: string, limit = 50) => `{"get_preview_slice":true,"mode":"${mode}","limit":${limit}}`;
const windowReq = (offset: number, limit: number) => `{"get_preview_slice":true,"mode":"window","offset":${offset},"limit":${limit}}`;
const sp = (view: View) => `{"switch_preview":"${view}"}`;

describe("row modes", () => {
  it.each([
    ["head", "filtered", [slice("head")]],
    ["tail", "filtered", [slice("tail")]],
    ["head", "unknown", [sp("filtered"), slice("head")]],
    ["full", "grouped", [sp("filtered"), windowReq(0, 50)]],
  ] as const)("%s with the engine on %s", async (mode, engine, requests) => {
    const ctx = loaded();
    ctx.gateway.assume({ view: engine });
    await changeRowMode(ctx, mode);
    expect(ctx.sent).toEqual(requests);
    expect(ctx.gateway.state.getState().view).toBe("filtered");
    expect(get(ctx).rememberedRowMode.filtered).toBe(mode);
    await changeRowMode(ctx, mode);
    expect(ctx.sent).toHaveLength(requests.length);
  });

  it("head fills the view's cache with the slice; peek fetches nothing", async () => {
    const ctx = loaded();
    await changeRowMode(ctx, "head");
    expect(get(ctx).sliceCache.filtered.head).toEqual(rowsFrom(0, 50));
    await changeRowMode(ctx, "peek");
    expect(ctx.sent).toHaveLength(1);
  });

  it("a 40-row view in full fetches one window of 40 rows and never fetches on scrolling", async () => {
    vi.useFakeTimers();
    try {
      const ctx = loaded(40);
      setPreviewScroller(ctx, { scrollTop: 600, clientHeight: 200, scrollHeight: 1120 });
      await changeRowMode(ctx, "full");
      expect(ctx.sent).toEqual([windowReq(0, 40)]);
      expect(get(ctx).sliceCache.filtered).toMatchObject({ fullStart: 0, fullTotal: 40 });
      onPreviewScroll(ctx);
      await vi.advanceTimersByTimeAsync(200);
      expect(ctx.sent).toHaveLength(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a grouped view without a result has nothing to fetch", async () => {
    const ctx = loaded();
    set(ctx, { groupedPreview: null, groupedStats: [] });
    await switchView(ctx, "grouped");
    await changeRowMode(ctx, "tail");
    expect(ctx.sent).toEqual([]);
  });
});

describe("switching views", () => {
  it("each view keeps its mode and cache: tail and back sends nothing new", async () => {
    const ctx = loaded();
    const stop = watchPreviewData(ctx);
    await changeRowMode(ctx, "tail");
    await switchView(ctx, "grouped");
    await settle();
    expect(get(ctx)).toMatchObject({ rowMode: "peek", previewView: "grouped", stats: [3, 2] });
    await switchView(ctx, "filtered");
    await settle();
    expect(get(ctx)).toMatchObject({ rowMode: "tail", previewView: "filtered", stats: [1000, 2] });
    expect(ctx.sent).toEqual([slice("tail")]);
    stop();
  });

  it("a view entered in head with an empty cache switches the engine and fetches once", async () => {
    const ctx = loaded();
    const stop = watchPreviewData(ctx);
    set(ctx, { rememberedRowMode: { filtered: "peek", grouped: "head" } });
    await switchView(ctx, "grouped");
    await settle();
    expect(ctx.sent).toEqual([sp("grouped"), slice("head")]);
    expect(get(ctx).sliceCache.grouped.head).toEqual(rowsFrom(0, 50));
    stop();
  });

  it("a view entered in full fetches its first window once", async () => {
    const ctx = loaded();
    const stop = watchPreviewData(ctx);
    set(ctx, { rememberedRowMode: { filtered: "peek", grouped: "full" } });
    await switchView(ctx, "grouped");
    await settle();
    expect(ctx.sent).toEqual([sp("grouped"), windowReq(0, 3)]);
    stop();
  });
});

describe("new data refetches the current mode", () => {
  it("a selection in head mode fetches the new head once", async () => {
    const ctx = loaded();
    ctx.answers.selected_columns = ok({ stats: [1000, 1], data_preview: previewOf(1000) });
    const stop = watchPreviewData(ctx);
    await changeRowMode(ctx, "head");
    await applySelection(ctx, ["id"]);
    await settle();
    expect(ctx.sent).toEqual([slice("head"), '{"selected_columns":["id"]}', slice("head")]);
    stop();
  });

  it("rows of a slice that arrive after the view got new data are dropped, and the new data is fetched", async () => {
    const ctx = loaded();
    let release: () => void = () => {};
    const gate = new Promise<void>((r) => (release = r));
    const answer = sliceAnswer(1000);
    ctx.answers.get_preview_slice = async (r) => {
      if (ctx.sent.length > 1) return answer(r);
      await gate; // the old view's rows, arriving last
      return ok({ data_preview: { columns: ["id"], rows: rowsFrom(500, 50), start: 0, total: 1000 } });
    };
    ctx.answers.selected_columns = ok({ stats: [1000, 1], data_preview: previewOf(1000) });
    const stop = watchPreviewData(ctx);
    const first = changeRowMode(ctx, "head");
    await settle();
    await applySelection(ctx, ["id"]);
    await settle();
    release();
    await first;
    await settle();
    expect(ctx.sent).toEqual([slice("head"), '{"selected_columns":["id"]}', slice("head")]);
    expect(get(ctx).sliceCache.filtered.head).toEqual(rowsFrom(0, 50));
    stop();
  });
});

describe("full mode window", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  async function inFull(): Promise<TestCtx & { box: { scrollTop: number; clientHeight: number; scrollHeight: number } }> {
    const ctx = loaded();
    const box = { scrollTop: 0, clientHeight: 560, scrollHeight: 28000 };
    setPreviewScroller(ctx, box);
    await changeRowMode(ctx, "full");
    await vi.advanceTimersByTimeAsync(120); // the restoring guard of the first window
    ctx.sent.length = 0;
    return Object.assign(ctx, { box });
  }

  /** Animation frames held until the test runs them, then a scroll to `top` whose window waits for its frame. */
  async function scrolledWithHeldFrames(ctx: Awaited<ReturnType<typeof inFull>>, top: number): Promise<(() => void)[]> {
    const frames: (() => void)[] = [];
    setPreviewFrame(ctx, (cb) => frames.push(cb));
    ctx.box.scrollTop = top;
    onPreviewScroll(ctx);
    await vi.advanceTimersByTimeAsync(80);
    return frames;
  }

  it("steady scrolling fetches at most every 80 ms, and once more where it stops", async () => {
    const ctx = await inFull();
    // A wheel that never pauses: an event every 20 ms for 200 ms.
    for (let i = 1; i <= 10; i++) {
      ctx.box.scrollTop = 1000 + 180 * i;
      onPreviewScroll(ctx);
      await vi.advanceTimersByTimeAsync(20);
    }
    await vi.advanceTimersByTimeAsync(200);
    // 80 ms after the first event (row 61), 80 ms after the next one (row 87), then where it stopped (row 100).
    expect(ctx.sent).toEqual([windowReq(11, 101), windowReq(37, 101), windowReq(50, 101)]);
    expect(get(ctx).sliceCache.filtered).toMatchObject({ fullStart: 50, fullTotal: 1000 });
    expect(get(ctx).sliceCache.filtered.full).toHaveLength(101);
  });

  it("a scroll made while a window is out is fetched when it comes back, and the old rows stay meanwhile", async () => {
    const ctx = await inFull();
    const frames = await scrolledWithHeldFrames(ctx, 14000);
    ctx.box.scrollTop = 21000; // scrolled on while the window is out
    onPreviewScroll(ctx);
    await vi.advanceTimersByTimeAsync(80);
    expect(get(ctx).sliceCache.filtered.fullStart).toBe(0);
    expect(get(ctx).sliceCache.filtered.full.length).toBeGreaterThan(0);
    frames.shift()!();
    await settle();
    await vi.advanceTimersByTimeAsync(80);
    frames.shift()!();
    await settle();
    expect(ctx.sent).toEqual([windowReq(450, 101), windowReq(700, 101)]);
  });

  it("switching views while a window is out still fills the new view", async () => {
    const ctx = await inFull();
    set(ctx, (s) => ({ rememberedRowMode: { ...s.rememberedRowMode, grouped: "full" } }));
    const frames = await scrolledWithHeldFrames(ctx, 14000); // the filtered window waits for its frame
    const switching = switchView(ctx, "grouped");
    while (frames.length) {
      frames.shift()!();
      await settle();
    }
    await switching;
    expect(get(ctx).sliceCache.grouped.full).toHaveLength(3);
  });

  it("the window's arrival leaves a scroll under way alone, and a scroll to rows held asks nothing", async () => {
    const ctx = await inFull();
    const frames = await scrolledWithHeldFrames(ctx, 14000);
    ctx.box.scrollTop = 14100; // still gliding while the window is out
    frames.shift()!();
    await settle();
    expect(ctx.sent).toEqual([windowReq(450, 101)]);
    expect(frames).toHaveLength(0);
    expect(ctx.box.scrollTop).toBe(14100);
    ctx.box.scrollTop = 14000;
    onPreviewScroll(ctx); // rows 450..550 are held: nothing asked
    await vi.advanceTimersByTimeAsync(120);
    expect(ctx.sent).toHaveLength(1);
    ctx.box.scrollTop = 27440;
    onPreviewScroll(ctx);
    await vi.advanceTimersByTimeAsync(80);
    frames.shift()!();
    await settle();
    expect(ctx.sent).toEqual([windowReq(450, 101), windowReq(950, 50)]);
  });

  it("a window already held, or the same start pending, is not asked again", async () => {
    const ctx = await inFull();
    await fetchWindow(ctx, 10, 30);
    expect(ctx.sent).toEqual([]);
    await fetchWindow(ctx, 10, 30, true);
    expect(ctx.sent).toEqual([windowReq(10, 30)]);
    const frames: (() => void)[] = [];
    setPreviewFrame(ctx, (cb) => frames.push(cb));
    const a = fetchWindow(ctx, 500);
    const b = fetchWindow(ctx, 500);
    frames.splice(0).forEach((f) => f());
    await Promise.all([a, b]);
    expect(ctx.sent).toEqual([windowReq(10, 30), windowReq(500, 101)]);
  });

  it("scrolling outside full mode does nothing", async () => {
    const ctx = loaded();
    setPreviewScroller(ctx, { scrollTop: 2800, clientHeight: 560, scrollHeight: 28000 });
    onPreviewScroll(ctx);
    await vi.advanceTimersByTimeAsync(200);
    expect(ctx.sent).toEqual([]);
    expect(get(ctx).sliceCache.filtered).toEqual(emptySliceCache());
  });
});
