// Preview arithmetic: which rows are shown in each mode, their "#" numbers,
// the full-mode window and spacers, scroll positions and zoom steps.
import type { DataPreview, RowMode, RowObject, SliceCache } from "../model/mainState";
import { SLICE_SIZE } from "../model/requests";

const ROW_HEIGHT = 28;
const ELLIPSIS = "...";

/** A row whose every cell holds "..." (the gap marker of a short preview). */
function isEllipsisRow(row: RowObject): boolean {
  const cells = Object.values(row);
  return cells.length > 0 && cells.every((c) => c === ELLIPSIS);
}

/** True when the cache holds rows for the mode ("peek" needs none). */
export function cacheHasRowsFor(cache: SliceCache, mode: RowMode): boolean {
  if (mode === "peek") return true;
  return cache[mode].length > 0;
}

/** The rows on screen for a preview, a mode and the view's cache. */
export function rowsShown(preview: DataPreview | null, mode: RowMode, cache: SliceCache): RowObject[] {
  const rows = preview?.rows ?? [];
  if (rows.length === 0) return [];
  if (mode === "full") return cache.full;
  if (mode === "peek") return rows;
  if (cache[mode].length > 0) return cache[mode];
  const first = rows.findIndex(isEllipsisRow);
  if (first < 0) return rows;
  if (mode === "head") return rows.slice(0, first);
  let last = rows.length - 1;
  while (!isEllipsisRow(rows[last])) last--;
  return rows.slice(last + 1);
}

/** The "#" text of each shown row. */
export function rowNumbers(rows: RowObject[], mode: RowMode, cache: SliceCache, rowTotal: number): string[] {
  const s = rows.length;
  const T = cache.fullTotal || rowTotal || s;
  let first = -1;
  let last = -1;
  rows.forEach((r, i) => {
    if (isEllipsisRow(r)) {
      if (first < 0) first = i;
      last = i;
    }
  });
  return rows.map((r, i) => {
    if (isEllipsisRow(r)) return ELLIPSIS;
    switch (mode) {
      case "full":
        return String(cache.fullStart + i + 1);
      case "head":
        return String(i + 1);
      case "tail":
        return String(Math.max(T - s + i + 1, i + 1));
      case "peek":
        if (first < 0 || i < first) return String(i + 1);
        if (i <= last) return ELLIPSIS;
        return String(T - (s - i) + 1);
    }
  });
}

/** The window actually asked for: its count and its start held inside the view. */
export function windowRange(offset: number, limit: number, total: number): { start: number; count: number } {
  if (total > 0) {
    const count = Math.min(limit, total);
    return { start: Math.max(0, Math.min(offset, total - count)), count };
  }
  return { start: Math.max(0, offset), count: limit };
}

/** True when the cached window already covers count rows from start. */
export function windowCovers(cache: SliceCache, start: number, count: number): boolean {
  return cache.full.length > 0 && cache.fullStart <= start && start + count <= cache.fullStart + cache.full.length;
}

/**
 * Tallest rows area (screen pixels) the Full mode lays out. WebKitGTK stops
 * painting past 2^24 pixels and Chromium clamps at 2^25, so a longer result is
 * drawn scaled: the scroll fraction picks a fractional first row and the rows
 * are drawn at that offset inside the box.
 */
export const SCROLL_CAP_PX = 8_000_000;

/** How a result's rows map onto the scroll box: 28 × zoom pixels a row, or scaled into the cap. */
export interface ScrollScale {
  total: number;
  /** Screen pixels of one row. */
  rowPx: number;
  /** Screen pixels of the rows area. */
  body: number;
  scaled: boolean;
}

export function scrollScale(total: number, zoom: number): ScrollScale {
  const rowPx = ROW_HEIGHT * zoom;
  const rows = Math.max(0, total);
  const natural = rowPx * rows;
  if (natural <= SCROLL_CAP_PX) return { total: rows, rowPx, body: natural, scaled: false };
  return { total: rows, rowPx, body: SCROLL_CAP_PX, scaled: true };
}

/** The box's visible height and the header's height above the rows (screen pixels). */
export interface ScrollView {
  clientHeight: number;
  headPx: number;
}

/** Rows visible below the header, the furthest first row (the last row at the bottom), the furthest scroll position. */
export function scrollRange(scale: ScrollScale, view: ScrollView): { visible: number; lastFirst: number; maxTop: number } {
  const visible = Math.max(0, view.clientHeight - view.headPx) / scale.rowPx;
  return {
    visible,
    lastFirst: Math.max(0, scale.total - visible),
    maxTop: Math.max(0, view.headPx + scale.body - view.clientHeight),
  };
}

const clamp = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v));

/** The fractional first row a scroll position shows. */
export function firstRowAt(scale: ScrollScale, view: ScrollView, scrollTop: number): number {
  const { lastFirst, maxTop } = scrollRange(scale, view);
  const top = clamp(scrollTop, 0, maxTop);
  if (!scale.scaled) return Math.min(top / scale.rowPx, lastFirst);
  // A row's height at each end scrolls as in the plain layout: there the
  // first or last row is partly in sight and must be drawn whole inside the
  // rows area. In between the fraction of the bar picks the row.
  const edge = Math.min(scale.rowPx, maxTop / 2);
  const edgeRows = edge / scale.rowPx;
  if (top <= edge) return top / scale.rowPx;
  if (top >= maxTop - edge) return lastFirst - (maxTop - top) / scale.rowPx;
  return edgeRows + ((top - edge) / (maxTop - 2 * edge)) * (lastFirst - 2 * edgeRows);
}

/** The scroll position that shows `first` as the first row (fractional; the browser rounds it). */
export function scrollTopFor(scale: ScrollScale, view: ScrollView, first: number): number {
  const { lastFirst, maxTop } = scrollRange(scale, view);
  const f = clamp(first, 0, lastFirst);
  if (!scale.scaled) return f * scale.rowPx;
  const edge = Math.min(scale.rowPx, maxTop / 2);
  const edgeRows = edge / scale.rowPx;
  if (f <= edgeRows) return f * scale.rowPx;
  if (f >= lastFirst - edgeRows) return maxTop - (lastFirst - f) * scale.rowPx;
  return edge + ((f - edgeRows) / (lastFirst - 2 * edgeRows)) * (maxTop - 2 * edge);
}

/**
 * Where the Full mode stands: the scroll position the scaled layout was drawn
 * for, the first row shown (whole rows in the plain layout, where the browser
 * places the rows itself) and the rows visible below the header (0 when the
 * box is not known).
 */
export interface ScrollPos {
  top: number;
  first: number;
  visible?: number;
}

export const NO_SCROLL: ScrollPos = { top: 0, first: 0, visible: 0 };

/** Rows the box can show at once: the visible rows and a part row at each end. */
export const rowsInBox = (visible: number): number => Math.ceil(Math.max(0, visible)) + 1;

/**
 * Where the window's first row is drawn (a row index): its own place when the
 * window holds every row the box shows; otherwise, while the rows for the
 * position are on their way, the place nearest its own that fills the box
 * with the rows at hand, so the box never shows a blank band.
 */
function drawnPlace(fullStart: number, shown: number, total: number, pos: ScrollPos): number {
  const visible = pos.visible ?? 0;
  if (visible <= 0 || shown <= 0) return fullStart;
  const a = Math.floor(pos.first);
  const b = Math.min(total, a + rowsInBox(visible));
  if (fullStart <= a && b <= fullStart + shown) return fullStart;
  return Math.min(a, Math.max(b - shown, fullStart));
}

/**
 * The Full-mode layout of a window (rows fullStart .. fullStart + shown): the
 * rows drawn (from .. to, row indices) and the spacers above and below them
 * (unzoomed pixels). Below the cap every row keeps its own place. Scaled, row
 * i sits (i − first) rows below the scroll position, and only the rows inside
 * the rows area are drawn, so the scroll height stays the cap. `stale` says the
 * window's rows stand in for rows still being fetched.
 */
export function fullLayout(
  fullStart: number,
  shown: number,
  total: number,
  zoom = 1,
  pos: ScrollPos = NO_SCROLL,
): { from: number; to: number; top: number; bottom: number; body: number; stale: boolean } {
  const scale = scrollScale(total, zoom);
  const place = drawnPlace(fullStart, shown, total, pos);
  const stale = place !== fullStart || (shown === 0 && total > 0);
  if (!scale.scaled)
    return {
      from: fullStart,
      to: fullStart + shown,
      top: ROW_HEIGHT * place,
      bottom: ROW_HEIGHT * Math.max(0, total - place - shown),
      body: scale.body,
      stale,
    };
  // Indices below are places; the row drawn at place p is p − shift.
  const shift = place - fullStart;
  const h = scale.rowPx;
  const eps = 1e-6;
  const from = Math.max(place, Math.ceil(pos.first - pos.top / h - eps));
  const to = Math.min(place + shown, Math.floor(pos.first + (scale.body - pos.top) / h + eps));
  if (to <= from) return { from: fullStart, to: fullStart, top: scale.body / zoom, bottom: 0, body: scale.body, stale };
  const top = Math.max(0, pos.top + (from - pos.first) * h);
  const bottom = Math.max(0, scale.body - top - (to - from) * h);
  return { from: from - shift, to: to - shift, top: top / zoom, bottom: bottom / zoom, body: scale.body, stale };
}

export interface ScrollBox {
  scrollTop: number;
  scrollLeft?: number;
  clientHeight: number;
  scrollHeight: number;
}

/**
 * The window to fetch for a first row: the rows the box holds and 50 more on
 * each side, or, moving (travel > 0 down, < 0 up), 75 ahead and 25 behind, so
 * the next page is there before it is scrolled to. Null when the view is short.
 */
export function windowAt(first: number, visible: number, total: number, travel = 0): { offset: number; limit: number } | null {
  if (total <= SLICE_SIZE) return null;
  const behind = travel > 0 ? SLICE_SIZE / 2 : travel < 0 ? (3 * SLICE_SIZE) / 2 : SLICE_SIZE;
  return { offset: Math.max(0, Math.floor(first) - behind), limit: rowsInBox(visible) + 2 * SLICE_SIZE };
}

/**
 * The first row and scroll position that keep the row `first` at the top
 * when the layout changes (a new zoom, a box of another height): the same row,
 * held inside what the new layout can show (Infinity: the last rows).
 */
export function keepFirstRow(scale: ScrollScale, view: ScrollView, first: number): ScrollPos {
  const { lastFirst } = scrollRange(scale, view);
  const f = clamp(first, 0, lastFirst);
  return { top: scrollTopFor(scale, view, f), first: f };
}

/**
 * Rows a key moves the first row by in the scaled layout (a page is the rows
 * visible less one, so PageDown keeps the last row in sight); null for keys
 * left to the browser. Home and End go to the ends.
 */
export function keyRows(key: string, shift: boolean, visible: number): number | null {
  const page = Math.max(1, Math.floor(visible) - 1);
  switch (key) {
    case "ArrowDown":
      return 1;
    case "ArrowUp":
      return -1;
    case "PageDown":
      return page;
    case "PageUp":
      return -page;
    case " ":
      return shift ? -page : page;
    case "Home":
      return -Infinity;
    case "End":
      return Infinity;
    default:
      return null;
  }
}

/**
 * Rows a wheel movement moves the first row by in the scaled layout: as many
 * rows as its pixels cover at 28 × zoom a row (a line is a row), never more
 * than a page, so no notch skips a row however long the result.
 */
export function wheelRows(deltaY: number, deltaMode: number, rowPx: number, visible: number): number {
  const page = Math.max(1, Math.floor(visible) - 1);
  const rows = deltaMode === 1 ? deltaY : deltaMode === 2 ? deltaY * page : deltaY / rowPx;
  return clamp(rows, -page, page);
}

const ZOOM_MIN = 0.5;
const ZOOM_MAX = 2;

export function zoomStep(zoom: number, step: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Math.round((zoom + step) * 10) / 10));
}

/** The zoom step of a key pressed with Control or Command, or 0. */
export function zoomKeyStep(key: string, code = ""): number {
  if (key === "+" || key === "=" || code === "NumpadAdd") return 0.1;
  if (key === "-" || key === "_" || code === "NumpadSubtract") return -0.1;
  return 0;
}

export const zoomPercent = (zoom: number): number => Math.round(zoom * 100);

/** A cell's text: empty for null, JSON for arrays and objects. */
export function cellText(v: unknown): string {
  if (v === null || v === undefined) return "";
  if (typeof v === "object") return JSON.stringify(v);
  return String(v);
}

/** Widest the full-text box of a cell gets; keep in step with the stylesheet. */
export const HOVER_BOX_WIDTH = 480;

/**
 * Where the full-text box of a hovered cell goes: below the cell, moved left
 * to stay inside the window, and above the cell when the cell sits in the
 * window's lower part (the box would otherwise run off the bottom).
 */
export function hoverPlacement(
  cell: { left: number; top: number; bottom: number },
  view: { width: number; height: number },
): { left: number; top?: number; bottom?: number } {
  const margin = 8;
  const left = Math.max(margin, Math.min(cell.left, view.width - HOVER_BOX_WIDTH - margin));
  if (cell.bottom > view.height * 0.6) return { left, bottom: view.height - cell.top + 2 };
  return { left, top: cell.bottom + 2 };
}
