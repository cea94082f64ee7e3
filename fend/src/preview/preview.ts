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
  scrollFetchArgs,
  scrollOffset,
  scrollScale,
  windowCovers,
  windowRange,
  zoomStep,
  type ScrollBox,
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
      scrollTimer: null,
      frame: defaultFrame,
    };
    runtimes.set(ctx.store, rt);
  }
  return rt;
}

/** The preview's scrolling box (the component registers it; null when unmounted). */
export function setPreviewScroller(ctx: PageCtx, box: ScrollBox | null): void {
  runtime(ctx).scroller = box;
  if (box) noteScrollOffset(ctx, box);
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
      onPreviewScroll(ctx);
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
    await fetchWindow(ctx, 0, SLICE_SIZE, force, view);
  } else {
    await fetchSlice(ctx, view, mode);
  }
}

// ---- user actions ----

export async function changeRowMode(ctx: PageCtx, mode: RowMode): Promise<void> {
  const view = get(ctx).previewView;
  choseRowMode(ctx, mode);
  await ensureRows(ctx, view, mode, false);
}

export async function switchView(ctx: PageCtx, view: View): Promise<void> {
  if (!showedView(ctx, view)) return;
  await ensureRows(ctx, view, get(ctx).rowMode, true);
}

const fullTotalOf = (st: PageState): number =>
  st.sliceCache[st.previewView].fullTotal || viewRowTotal(st, st.previewView) || 0;

/** Keeps the page offset of a capped scroll height in step with the scroll position. */
function noteScrollOffset(ctx: PageCtx, box: ScrollBox): void {
  const s = get(ctx);
  const offset = s.rowMode === "full" ? scrollOffset(scrollScale(fullTotalOf(s), s.zoom), box.scrollTop, box.clientHeight) : 0;
  if (offset !== s.scrollOffset) set(ctx, { scrollOffset: offset });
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
  if (rt.scroller) noteScrollOffset(ctx, rt.scroller);
  if (fullTotalOf(s) <= SLICE_SIZE) return;
  if (rt.scrollTimer !== null) return;
  rt.scrollTimer = setTimeout(() => {
    rt.scrollTimer = null;
    const now = get(ctx);
    if (!rt.scroller || now.rowMode !== "full") return;
    if (rt.pendingStart[now.previewView] !== null) {
      rt.scrolledMeanwhile = true;
      return;
    }
    const args = scrollFetchArgs(rt.scroller, fullTotalOf(now), now.zoom, now.scrollOffset);
    if (args) void fetchWindow(ctx, args.offset, args.limit);
  }, SCROLL_FETCH_MS);
}

/** Runs the current mode again when new data leaves the shown view's cache without rows for it. */
export function watchPreviewData(ctx: PageCtx): () => void {
  return ctx.store.subscribe((s, prev) => {
    if (s.filteredPreview === prev.filteredPreview && s.groupedPreview === prev.groupedPreview && s.previewView === prev.previewView)
      return;
    // After the flow that made the change has finished its synchronous updates.
    queueMicrotask(() => {
      const now = get(ctx);
      if (now.rowMode === "peek" || cacheHasRowsFor(now.sliceCache[now.previewView], now.rowMode)) return;
      void changeRowMode(ctx, now.rowMode);
    });
  });
}

export function zoomBy(ctx: PageCtx, step: number): void {
  set(ctx, (s) => ({ zoom: zoomStep(s.zoom, step) }));
  const box = runtime(ctx).scroller;
  if (box) noteScrollOffset(ctx, box);
}

/** Stops a pending scroll timer (the page unmounts). */
export function stopPreview(ctx: PageCtx): void {
  const rt = runtime(ctx);
  if (rt.scrollTimer !== null) clearTimeout(rt.scrollTimer);
  rt.scrollTimer = null;
  rt.scroller = null;
}
