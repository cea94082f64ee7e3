import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { get, set } from "../session/pageStore";
import { emptySliceCache, type View } from "../model/mainState";
import { previewOf, rowsFrom } from "../testing/previewFixture";
import { ok, settle, testCtx, type TestCtx } from "../testing/testCtx";
import {
  changeRowMode,
  fetchWindow,
  notePreviewLayout,
  onPreviewKey,
  onPreviewScroll,
  onPreviewWheel,
  setPreviewFrame,
  setPreviewScroller,
  switchView,
  watchPreviewData,
  zoomBy,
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
    // No box yet: one row in sight and 50 on each side.
    ["full", "grouped", [sp("filtered"), windowReq(0, 101)]],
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
    // The box holds 21 rows: 80 ms after the first event (row 61), 80 ms after
    // the next one (row 87), then where it stopped (row 100), the last two
    // reaching 75 rows ahead of the box, the way it moves.
    expect(ctx.sent).toEqual([windowReq(11, 121), windowReq(62, 121), windowReq(75, 121)]);
    expect(get(ctx).sliceCache.filtered).toMatchObject({ fullStart: 75, fullTotal: 1000 });
    expect(get(ctx).sliceCache.filtered.full).toHaveLength(121);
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
    expect(ctx.sent).toEqual([windowReq(450, 121), windowReq(725, 121)]);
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
    expect(ctx.sent).toEqual([windowReq(450, 121)]);
    expect(frames).toHaveLength(0);
    expect(ctx.box.scrollTop).toBe(14100);
    ctx.box.scrollTop = 14000;
    onPreviewScroll(ctx); // rows 450..570 are held: nothing asked
    await vi.advanceTimersByTimeAsync(120);
    expect(ctx.sent).toHaveLength(1);
    ctx.box.scrollTop = 27440;
    onPreviewScroll(ctx);
    await vi.advanceTimersByTimeAsync(80);
    frames.shift()!();
    await settle();
    expect(ctx.sent).toEqual([windowReq(450, 121), windowReq(879, 121)]);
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

describe("full mode after a change while scrolled", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** A 1000-row view in full, scrolled to `top` with its window held. */
  async function scrolledTo(top: number) {
    const ctx = loaded();
    const stop = watchPreviewData(ctx);
    const box = { scrollTop: 0, clientHeight: 560, scrollHeight: 28000 };
    setPreviewScroller(ctx, box);
    await changeRowMode(ctx, "full");
    box.scrollTop = top;
    onPreviewScroll(ctx);
    await vi.advanceTimersByTimeAsync(80);
    await settle();
    ctx.sent.length = 0;
    return { ctx, box, stop };
  }

  const newResult = (rows: number) => async (ctx: TestCtx) => {
    ctx.answers.get_preview_slice = sliceAnswer(rows);
    ctx.answers.selected_columns = ok({ stats: [rows, 1], data_preview: previewOf(rows) });
    await applySelection(ctx, ["id"]);
  };
  // A zoom step, then the layout of the new zoom (a 21-px header at zoom 1).
  const zoom = (step: number) => async (ctx: TestCtx) => {
    zoomBy(ctx, step);
    await settle();
    expect(ctx.sent.filter((r) => r.includes("get_preview_slice"))).toEqual([]);
    notePreviewLayout(ctx, 0);
  };

  it.each([
    ["a shorter result at the end: its last rows", 27440, newResult(400), [windowReq(279, 121)], 27440],
    ["a shorter result in the middle: the rows where the box stands", 14000, newResult(800), [windowReq(450, 121)], 14000],
    ["a result of 30 rows: all of them", 14000, newResult(30), [windowReq(0, 30)], 14000],
    // Row 500 stays the first row (30.8 or 25.2 px a row, 18.2 or 22.2 rows in sight).
    ["zoom up in the middle: the same first row, its rows held", 14000, zoom(0.1), [], 500 * 30.8],
    ["zoom down in the middle: the same first row", 14000, zoom(-0.1), [windowReq(450, 124)], 500 * 25.2],
    ["zoom at the top, its rows held: nothing", 0, zoom(0.1), [], 0],
    ["zoom down at the end: the last row stays at the bottom", 27440, zoom(-0.1), [windowReq(876, 124)], 1000 * 25.2 - 560],
  ] as const)("%s", async (_, top, change, requests, after) => {
    const { ctx, box, stop } = await scrolledTo(top);
    await change(ctx);
    await settle();
    await vi.advanceTimersByTimeAsync(10);
    expect(ctx.sent.filter((r) => r.includes("get_preview_slice"))).toEqual(requests);
    if (requests.length > 0) expect(get(ctx).sliceCache.filtered.full.length).toBeGreaterThan(0);
    expect(box.scrollTop).toBeCloseTo(after, 6);
    stop();
  });

  it("new data while a window is out is fetched for the position when it comes back", async () => {
    const { ctx, box, stop } = await scrolledTo(0);
    const frames: (() => void)[] = [];
    setPreviewFrame(ctx, (cb) => frames.push(cb));
    box.scrollTop = 14000;
    onPreviewScroll(ctx);
    await vi.advanceTimersByTimeAsync(80); // the window for row 500 waits for its frame
    await newResult(900)(ctx);
    await settle();
    while (frames.length) {
      frames.shift()!();
      await settle();
    }
    // Moving down from the top: 75 rows ahead; the new data: 50 on each side.
    expect(ctx.sent.filter((r) => r.includes("get_preview_slice"))).toEqual([windowReq(475, 121), windowReq(450, 121)]);
    expect(get(ctx).sliceCache.filtered).toMatchObject({ fullStart: 450, fullTotal: 900 });
    stop();
  });
});

describe("full mode past the scroll-height cap", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("keys and the wheel move the first row by rows, and the window follows", async () => {
    const total = 40_000_000; // more rows than pixels: one pixel stands for five rows
    const ctx = loaded(total);
    const box = { scrollTop: 0, scrollLeft: 0, clientHeight: 581, scrollHeight: 8_000_021 };
    setPreviewScroller(ctx, box);
    await changeRowMode(ctx, "full");
    notePreviewLayout(ctx, 21);
    const first = () => get(ctx).fullScroll.first;

    box.scrollTop = 4_000_000;
    onPreviewScroll(ctx);
    const mid = first();
    expect(mid).toBeCloseTo((4_000_000 / (8_000_021 - 581)) * (total - 20), 1);
    expect(onPreviewKey(ctx, "ArrowDown", false)).toBe(true);
    expect(first()).toBeCloseTo(mid + 1, 6);
    expect(onPreviewKey(ctx, "PageDown", false)).toBe(true);
    expect(first()).toBeCloseTo(mid + 20, 6);
    expect(onPreviewWheel(ctx, 0, -56, 0)).toBe(true);
    expect(first()).toBeCloseTo(mid + 18, 6);
    // 18 rows are less than 4 pixels here: the box moved that far and still shows the keys' row.
    expect(box.scrollTop - 4_000_000).toBeCloseTo(18 / 5, 2);
    onPreviewScroll(ctx); // the scroll event of that move
    expect(first()).toBeCloseTo(mid + 18, 6);
    await vi.advanceTimersByTimeAsync(80);
    await settle();
    expect(ctx.sent.at(-1)).toBe(windowReq(Math.floor(mid + 18) - 50, 121));
    expect(onPreviewKey(ctx, "End", false)).toBe(true);
    expect(first()).toBe(total - 20);
    expect(onPreviewKey(ctx, "x", false)).toBe(false);

    // The scroll bar dragged elsewhere: the mapping, not the keys' row.
    box.scrollTop = 100;
    onPreviewScroll(ctx);
    expect(first()).toBeCloseTo(1 + ((100 - 28) / (8_000_021 - 581 - 56)) * (total - 22), 3);
  });

  it("below the cap the browser keeps its own keys and wheel", async () => {
    const ctx = loaded();
    setPreviewScroller(ctx, { scrollTop: 0, clientHeight: 560, scrollHeight: 28000 });
    await changeRowMode(ctx, "full");
    expect(onPreviewKey(ctx, "PageDown", false)).toBe(false);
    expect(onPreviewWheel(ctx, 0, 100, 0)).toBe(false);
  });
});
