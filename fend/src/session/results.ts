// The only writer of the page's copy of what the processor holds: the
// filtered and grouped previews, their counts, the row caches, the view shown
// and the row modes. Flows call these named steps; the rules that keep the
// copy in step with the processor live here once.
import { get, set, type PageCtx, type PageState } from "./pageStore";
import { isOk, type Reply, type Request } from "../native/backend";
import { readColumns, readShown } from "./replies";
import { texts } from "../base/values";
import { pivotValueColumns } from "../model/groupRequests";
import { emptySliceCache, type DataPreview, type RowMode, type SliceCache, type View } from "../model/mainState";


export interface TakeOpts {
  /** Leaves the remembered row modes as they are (a replay the user did not ask for step by step). */
  keepRowModes?: boolean;
}

/** The result a view shows: the grouped preview, or the filtered one with the general one behind it. */
export const viewPreview = (s: PageState, view: View): DataPreview | null =>
  view === "grouped" ? s.groupedPreview : (s.filteredPreview ?? s.preview);

export const viewStats = (s: PageState, view: View): number[] => (view === "grouped" ? s.groupedStats : s.filteredStats);

const noGrouping = {
  groupedPreview: null,
  groupedStats: [],
};

/** A load or a project open: the file's table is the filtered view, nothing grouped, both caches empty. */
export function tookLoad(ctx: PageCtx, reply: Reply): void {
  const { preview, stats } = readShown(reply);
  set(ctx, (s) => ({
    stats,
    preview,
    filteredPreview: preview,
    filteredStats: stats,
    ...noGrouping,
    previewView: "filtered",
    rememberedRowMode: { filtered: s.rowMode, grouped: s.rowMode },
    sliceCache: { filtered: emptySliceCache(), grouped: emptySliceCache() },
  }));
}

/**
 * The processor drops its grouped result (a header row is on its way): the
 * grouped preview, counts and cache go at once, so nothing shows or saves a
 * grouping that no longer exists.
 */
export function droppedGrouping(ctx: PageCtx): void {
  set(ctx, (s) => ({
    ...noGrouping,
    sliceCache: { ...s.sliceCache, grouped: emptySliceCache() },
    ...(s.previewView === "grouped"
      ? { previewView: "filtered", preview: s.filteredPreview, stats: s.filteredStats, rowMode: s.rememberedRowMode.filtered }
      : {}),
  }));
}

/** A header-row reply: the rebuilt table is the filtered view. */
export function tookHeaderRow(ctx: PageCtx, reply: Reply): void {
  droppedGrouping(ctx);
  const { preview, stats } = readShown(reply);
  set(ctx, (s) => ({
    preview,
    filteredPreview: preview,
    stats,
    filteredStats: stats,
    sliceCache: { ...s.sliceCache, filtered: emptySliceCache() },
  }));
}

/** A replayed header-row reply: its columns whenever it names them, its table when it succeeded. */
export function tookReplayedHeaderRow(ctx: PageCtx, reply: Reply): void {
  const columns = readColumns(reply);
  if (columns) set(ctx, { columns });
  if (isOk(reply)) tookHeaderRow(ctx, reply);
}

/** A reply holding the filtered table (a selection, a filter list): taken into the filtered view and shown. */
export function tookFilterResult(ctx: PageCtx, reply: Reply, opts: TakeOpts = {}): void {
  const { preview, stats } = readShown(reply);
  set(ctx, (s) => ({
    filteredPreview: preview,
    preview,
    filteredStats: stats,
    stats,
    ...(opts.keepRowModes ? {} : { rememberedRowMode: { ...s.rememberedRowMode, filtered: s.rowMode } }),
    previewView: "filtered",
    sliceCache: { ...s.sliceCache, filtered: emptySliceCache() },
  }));
}

/**
 * A grouping reply: taken into the grouped view and shown, with the result
 * columns a pivot made, named from the request that made them (the builder
 * may have changed meanwhile).
 */
export function tookGrouping(ctx: PageCtx, request: Request, reply: Reply, opts: TakeOpts = {}): void {
  const { preview, stats } = readShown(reply);
  const { names, naming } = pivotValueColumns(request, texts(preview?.columns));
  set(ctx, (s) => ({
    groupedPreview: preview,
    preview,
    groupedStats: stats,
    stats,
    ...(opts.keepRowModes ? {} : { rememberedRowMode: { ...s.rememberedRowMode, grouped: s.rowMode } }),
    previewView: "grouped",
    sliceCache: { ...s.sliceCache, grouped: emptySliceCache() },
    pivotResultColumns: names,
    pivotResultNaming: naming,
  }));
}

/**
 * The processor reloaded the file behind the page (a quick apply): its
 * grouping is gone, and the filtered view is the table it now holds, read
 * again so the rows and the counts agree.
 */
export function tookReload(ctx: PageCtx, reread: Reply): void {
  droppedGrouping(ctx);
  tookFilterResult(ctx, reread, { keepRowModes: true });
}

/** Previews, counts and both caches back to nothing, the filtered view shown. */
export function clearedResults(ctx: PageCtx): void {
  set(ctx, {
    preview: null,
    filteredPreview: null,
    ...noGrouping,
    filteredStats: [],
    stats: [],
    previewView: "filtered",
    sliceCache: { filtered: emptySliceCache(), grouped: emptySliceCache() },
  });
}

/** Rows fetched for a view's cache. */
export function tookRows(ctx: PageCtx, view: View, patch: Partial<SliceCache>): void {
  set(ctx, (s) => ({ sliceCache: { ...s.sliceCache, [view]: { ...s.sliceCache[view], ...patch } } }));
}

/** The row mode of the shown view. */
export function choseRowMode(ctx: PageCtx, mode: RowMode): void {
  set(ctx, (s) => ({ rowMode: mode, rememberedRowMode: { ...s.rememberedRowMode, [s.previewView]: mode } }));
}

/** The other view shown, with the row mode it had; false when it was shown already. */
export function showedView(ctx: PageCtx, view: View): boolean {
  const s = get(ctx);
  if (s.previewView === view) return false;
  const remembered = { ...s.rememberedRowMode, [s.previewView]: s.rowMode };
  const stats = viewStats(s, view);
  set(ctx, {
    rememberedRowMode: remembered,
    rowMode: remembered[view],
    previewView: view,
    preview: view === "grouped" ? s.groupedPreview : s.filteredPreview,
    stats: stats.length > 0 ? stats : s.stats,
  });
  return true;
}
