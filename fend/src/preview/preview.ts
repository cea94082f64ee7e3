// Preview flows: which result the processor's view holds, the row modes with
// their per-view caches, the full-mode window and its scrolling, and zoom.
import { get, set, type PageCtx, type PageState, type PageStore } from "../session/pageStore";
import { isOk } from "../native/backend";
import type { DataPreview, RowMode, View } from "../model/mainState";
import { readSlice } from "../session/replies";
import { choseRowMode, showedView, tookRows, viewPreview, viewStats } from "../session/results";
import { SLICE_SIZE, sliceRequest, WINDOW_SIZE } from "../model/requests";
import {
  cacheHasRowsFor,
  firstRowAt,
  keepFirstRow,
  keyRows,
  NO_SCROLL,
  scrollRange,
  scrollScale,
  scrollTopFor,
  wheelRows,
  windowAt,
  windowCovers,
  windowRange,
  zoomStep,
  type ScrollBox,
  type ScrollScale,
} from "./previewMath";

// A steady wheel never pauses, so scrolling fetches at most this often rather
// than waiting for a pause.
const SCROLL_FETCH_MS = 80;

interface PreviewRuntime {
  /** Head and tail fetches under way, with the preview they were asked for. */
  inFlight: Map<string, DataPreview | null>;
  /** Per view: the start of the window fetch under way, or null. */
  pendingStart: Record<View, number | null>;
  /** A scroll came while a window fetch was out: look again when it ends. */
  scrolledMeanwhile: boolean;
  scroller: ScrollBox | null;
  /** Screen pixels of the header above the rows, measured when the header or the box changes size. */
  headPx: number;
  /** The box's height when the header was last noted: a taller box needs more rows. */
  boxPx: number;
  /** The first row to bring back once a new zoom is laid out, or null. */
  keep: number | null;
  /** The first row the last window was fetched for: the direction of travel. */
  fetchedAt: number | null;
  /**
   * The first row a key or the wheel moved to, with the scroll position set for
   * it: scaled, the box keeps whole pixels, each a fraction of a row or several
   * rows, so while the box stays there that row is the one shown.
   */
  pin: { top: number; first: number } | null;
  scrollTimer: ReturnType<typeof setTimeout> | null;
  frame: (cb: () => void) => void;
}

const defaultFrame = (cb: () => void): void => {
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => cb());
  else setTimeout(cb, 0);
};

const runtimes = new WeakMap<PageStore, PreviewRuntime>();

function runtime(ctx: PageCtx): PreviewRuntime {
  let rt = runtimes.get(ctx.store);
  if (!rt) {
    rt = {
      inFlight: new Map(),
      pendingStart: { filtered: null, grouped: null },
      scrolledMeanwhile: false,
      scroller: null,
      headPx: 0,
      boxPx: 0,
      keep: null,
      fetchedAt: null,
      pin: null,
      scrollTimer: null,
      frame: defaultFrame,
    };
    runtimes.set(ctx.store, rt);
  }
  return rt;
}

/** The preview's scrolling box (the component registers it; null when unmounted). */
export function setPreviewScroller(ctx: PageCtx, box: ScrollBox | null): void {
  const rt = runtime(ctx);
  rt.scroller = box;
  rt.pin = null;
  rt.keep = null;
  rt.fetchedAt = null;
  noteScroll(ctx);
}

/** Replaces the animation-frame wait (tests run frames at once). */
export function setPreviewFrame(ctx: PageCtx, frame: (cb: () => void) => void): void {
  runtime(ctx).frame = frame;
}

// ---- selectors ----

export const shownPreview = (s: PageState): DataPreview | null => viewPreview(s, s.previewView);

/** The counts shown in the preview head (empty when the view has none). */
export const shownStats = (s: PageState): number[] => viewStats(s, s.previewView);

/** The view's row count, else the general one, else 0. */
export function viewRowTotal(s: PageState, view: View): number {
  const own = viewStats(s, view);
  return (own.length > 0 ? own[0] : s.stats[0]) ?? 0;
}

// ---- fetching ----

async function fetchSlice(ctx: PageCtx, view: View, mode: "head" | "tail"): Promise<void> {
  const rt = runtime(ctx);
  const key = `${view}:${mode}`;
  const asked = viewPreview(get(ctx), view);
  if (rt.inFlight.has(key) && rt.inFlight.get(key) === asked) return;
  rt.inFlight.set(key, asked);
  try {
    // Asked of the processor's view as it stands at this place in the line.
    const reply = await ctx.gateway.sendInView(view, sliceRequest(mode, 0, SLICE_SIZE));
    if (!reply || !isOk(reply)) return;
    if (viewPreview(get(ctx), view) !== asked) return; // the view got new data meanwhile
    tookRows(ctx, view, { [mode]: readSlice(reply).rows });
  } finally {
    if (rt.inFlight.get(key) === asked) rt.inFlight.delete(key);
  }
}

/** Fetches the full-mode window of a view: rows offset .. offset + limit, held inside the view. */
export async function fetchWindow(
  ctx: PageCtx,
  offset: number,
  limit: number = WINDOW_SIZE,
  force = false,
  view: View = get(ctx).previewView,
): Promise<void> {
  const rt = runtime(ctx);
  const s = get(ctx);
  const cache = s.sliceCache[view];
  const n = viewRowTotal(s, view) || cache.fullTotal || 0;
  const { start, count } = windowRange(offset, limit, n);
  if (start === rt.pendingStart[view]) return;
  if (!force && windowCovers(cache, start, count)) return;

  const asked = viewPreview(s, view);
  rt.pendingStart[view] = start;
  try {
    await new Promise<void>((resolve) => rt.frame(resolve));
    const reply = await ctx.gateway.sendInView(view, sliceRequest("window", start, count));
    if (!reply || !isOk(reply)) return;
    if (viewPreview(get(ctx), view) !== asked) return;
    const slice = readSlice(reply);
    // The scroll position is left alone: the spacers keep the rows' place
    // (the box has no scroll anchoring), and setting it would cut short a
    // scroll still under way (a kinetic wheel, the End key's glide).
    tookRows(ctx, view, { full: slice.rows, fullStart: slice.start ?? start, fullTotal: slice.total ?? (n || 0) });
  } finally {
    if (rt.pendingStart[view] === start) rt.pendingStart[view] = null;
    if (rt.scrolledMeanwhile && view === get(ctx).previewView) {
      rt.scrolledMeanwhile = false;
      void fetchAtPosition(ctx, true);
    }
  }
}

/** Fetches what a view needs for a mode unless its cache already holds it. */
async function ensureRows(ctx: PageCtx, view: View, mode: RowMode, force: boolean): Promise<void> {
  if (mode === "peek") return;
  const s = get(ctx);
  // A view without a result (no grouping yet) has nothing to page through.
  if (!viewPreview(s, view)) return;
  if (cacheHasRowsFor(s.sliceCache[view], mode)) return;
  if (mode === "full") {
    if (runtime(ctx).pendingStart[view] !== null) return;
    const at = windowAt(0, position(ctx).visible, viewRowTotal(s, view) || s.sliceCache[view].fullTotal);
    await fetchWindow(ctx, 0, at?.limit ?? SLICE_SIZE, force, view);
  } else {
    await fetchSlice(ctx, view, mode);
  }
}

// ---- user actions ----

export async function changeRowMode(ctx: PageCtx, mode: RowMode): Promise<void> {
  const view = get(ctx).previewView;
  choseRowMode(ctx, mode);
  noteScroll(ctx);
  await ensureRows(ctx, view, mode, false);
}

export async function switchView(ctx: PageCtx, view: View): Promise<void> {
  if (!showedView(ctx, view)) return;
  await ensureRows(ctx, view, get(ctx).rowMode, true);
}

const fullTotalOf = (st: PageState): number =>
  st.sliceCache[st.previewView].fullTotal || viewRowTotal(st, st.previewView) || 0;

interface Position {
  scale: ScrollScale;
  top: number;
  first: number;
  visible: number;
  lastFirst: number;
  maxTop: number;
}

/** Where the shown view's Full mode stands: the scroll position and the first row it shows. */
function position(ctx: PageCtx): Position {
  const s = get(ctx);
  const rt = runtime(ctx);
  const scale = scrollScale(fullTotalOf(s), s.zoom);
  const box = rt.scroller;
  if (!box) return { scale, top: 0, first: 0, visible: 0, lastFirst: 0, maxTop: 0 };
  const view = { clientHeight: box.clientHeight, headPx: rt.headPx };
  const range = scrollRange(scale, view);
  const top = Math.min(Math.max(0, box.scrollTop), range.maxTop);
  let first = firstRowAt(scale, view, box.scrollTop);
  if (rt.pin && scale.scaled && Math.abs(rt.pin.top - box.scrollTop) < 0.5)
    first = Math.min(Math.max(0, rt.pin.first), range.lastFirst);
  else rt.pin = null;
  return { scale, top, first, ...range };
}

/** Keeps the position the Full layout draws from in step with the box. */
function noteScroll(ctx: PageCtx): Position {
  const s = get(ctx);
  const p = position(ctx);
  // The plain layout leaves the rows' places to the browser: whole rows are
  // enough to tell whether the window holds what the box shows.
  const next =
    s.rowMode !== "full"
      ? NO_SCROLL
      : p.scale.scaled
        ? { top: p.top, first: p.first, visible: p.visible }
        : { top: 0, first: Math.floor(p.first), visible: p.visible };
  const now = s.fullScroll;
  if (next.top !== now.top || next.first !== now.first || next.visible !== (now.visible ?? 0)) set(ctx, { fullScroll: next });
  return p;
}

/**
 * Fetches the window for the rows the box shows now (the first ones when it
 * has none to scroll); `moving` reaches further in the direction of travel.
 */
function fetchAtPosition(ctx: PageCtx, moving = false): Promise<void> | undefined {
  const s = get(ctx);
  const rt = runtime(ctx);
  const view = s.previewView;
  if (s.rowMode !== "full" || !viewPreview(s, view)) return undefined;
  if (rt.pendingStart[view] !== null) {
    rt.scrolledMeanwhile = true;
    return undefined;
  }
  const p = position(ctx);
  const travel = moving && rt.fetchedAt !== null ? Math.sign(p.first - rt.fetchedAt) : 0;
  rt.fetchedAt = p.first;
  const args = windowAt(p.first, p.visible, fullTotalOf(s), travel) ?? { offset: 0, limit: SLICE_SIZE };
  return fetchWindow(ctx, args.offset, args.limit, false, view);
}

/**
 * A scroll event of the preview. In full mode the window for the position is
 * fetched at most every 80 ms while scrolling goes on, and once more for
 * where it stops; the rows already there stay until their replacement comes.
 */
export function onPreviewScroll(ctx: PageCtx): void {
  const rt = runtime(ctx);
  const s = get(ctx);
  if (s.rowMode !== "full") return;
  noteScroll(ctx);
  if (fullTotalOf(s) <= SLICE_SIZE) return;
  if (rt.scrollTimer !== null) return;
  rt.scrollTimer = setTimeout(() => {
    rt.scrollTimer = null;
    if (!rt.scroller) return;
    void fetchAtPosition(ctx, true);
  }, SCROLL_FETCH_MS);
}

/**
 * The header's height (screen pixels), measured when the zoom, the columns or
 * the box's size change, never from what a scroll position draws. After a
 * zoom the first row shown before it is brought back.
 */
export function notePreviewLayout(ctx: PageCtx, headPx: number): void {
  const rt = runtime(ctx);
  if (Math.abs(headPx - rt.headPx) >= 0.5) rt.headPx = headPx;
  const box = rt.scroller;
  if (rt.keep !== null && box) {
    const s = get(ctx);
    const scale = scrollScale(fullTotalOf(s), s.zoom);
    const kept = keepFirstRow(scale, { clientHeight: box.clientHeight, headPx: rt.headPx }, rt.keep);
    rt.keep = null;
    box.scrollTop = kept.top;
    rt.pin = scale.scaled ? { top: box.scrollTop, first: kept.first } : null;
    rt.fetchedAt = null;
    noteScroll(ctx);
    void fetchAtPosition(ctx);
    return;
  }
  noteScroll(ctx);
  if (box && box.clientHeight !== rt.boxPx) {
    const grown = box.clientHeight > rt.boxPx && rt.boxPx > 0;
    rt.boxPx = box.clientHeight;
    if (grown) void fetchAtPosition(ctx);
  }
}

/** Scaled, moves the first row to `first` (held inside the result) and scrolls the box there. */
function moveFirstRow(ctx: PageCtx, p: Position, first: number): void {
  const rt = runtime(ctx);
  const box = rt.scroller;
  if (!box) return;
  const f = Math.min(Math.max(0, first), p.lastFirst);
  box.scrollTop = scrollTopFor(p.scale, { clientHeight: box.clientHeight, headPx: rt.headPx }, f);
  rt.pin = { top: box.scrollTop, first: f };
  onPreviewScroll(ctx);
}

/**
 * A key pressed in the preview. Scaled, the keys move by rows (the browser's
 * steps are pixels, and a pixel stands for several rows' worth); true when the
 * key was taken.
 */
export function onPreviewKey(ctx: PageCtx, key: string, shift: boolean): boolean {
  if (get(ctx).rowMode !== "full") return false;
  const p = position(ctx);
  if (!p.scale.scaled) return false;
  const rows = keyRows(key, shift, p.visible);
  if (rows === null) return false;
  moveFirstRow(ctx, p, p.first + rows);
  return true;
}

/** A wheel movement over the preview, taken like the keys when scaled; true when taken. */
export function onPreviewWheel(ctx: PageCtx, deltaX: number, deltaY: number, deltaMode: number): boolean {
  if (get(ctx).rowMode !== "full") return false;
  const p = position(ctx);
  if (!p.scale.scaled) return false;
  const box = runtime(ctx).scroller;
  if (box && deltaX !== 0 && box.scrollLeft !== undefined)
    box.scrollLeft += deltaMode === 0 ? deltaX : deltaX * p.scale.rowPx;
  if (deltaY !== 0) moveFirstRow(ctx, p, p.first + wheelRows(deltaY, deltaMode, p.scale.rowPx, p.visible));
  return true;
}

/**
 * Runs the current mode again when new data leaves the shown view's cache
 * without rows for it; in full mode, new data, a new row total or a new zoom
 * fetches the window for where the box stands (held inside the new total).
 */
export function watchPreviewData(ctx: PageCtx): () => void {
  return ctx.store.subscribe((s, prev) => {
    const switched = s.previewView !== prev.previewView;
    const data = s.filteredPreview !== prev.filteredPreview || s.groupedPreview !== prev.groupedPreview;
    const layout = s.zoom !== prev.zoom || fullTotalOf(s) !== fullTotalOf(prev);
    if (!switched && !data && !layout) return;
    // After the flow that made the change has finished its synchronous updates.
    queueMicrotask(() => {
      const now = get(ctx);
      // A new view starts at the top of a box of its own: its first rows.
      if (now.rowMode === "full" && !switched) {
        const rt = runtime(ctx);
        // A new zoom waits for its layout, which brings the first row back and fetches.
        if (rt.keep !== null) return;
        rt.pin = null;
        rt.fetchedAt = null;
        noteScroll(ctx);
        void fetchAtPosition(ctx);
        return;
      }
      if (!switched && !data) return;
      if (now.rowMode === "peek" || cacheHasRowsFor(now.sliceCache[now.previewView], now.rowMode)) return;
      void changeRowMode(ctx, now.rowMode);
    });
  });
}

/** A zoom step; in Full the first row shown stays the first row, and a box at the end stays at the end. */
export function zoomBy(ctx: PageCtx, step: number): void {
  const s = get(ctx);
  const zoom = zoomStep(s.zoom, step);
  if (zoom === s.zoom) return;
  const rt = runtime(ctx);
  rt.keep = null;
  if (s.rowMode === "full" && rt.scroller) {
    const p = position(ctx);
    const box = rt.scroller;
    // The browser's own end can fall a pixel or two short of the computed one.
    const atEnd = p.top > 0 && (p.top >= p.maxTop - 1 || box.scrollTop >= box.scrollHeight - box.clientHeight - 1);
    rt.keep = atEnd ? Infinity : p.first;
  }
  set(ctx, { zoom });
}

/** Stops a pending scroll timer (the page unmounts). */
export function stopPreview(ctx: PageCtx): void {
  const rt = runtime(ctx);
  if (rt.scrollTimer !== null) clearTimeout(rt.scrollTimer);
  rt.scrollTimer = null;
  rt.scroller = null;
  rt.pin = null;
  rt.keep = null;
}
