// Preview arithmetic: which rows are shown in each mode, their "#" numbers,
// the full-mode window and spacers, scroll positions and zoom steps.
import type { DataPreview, RowMode, RowObject, SliceCache } from "../model/mainState";
import { SLICE_SIZE, WINDOW_SIZE } from "../model/requests";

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
 * Tallest scroll height (screen pixels) the Full mode lets the preview reach.
 * WebKitGTK stops painting past 2^24 pixels and Chromium clamps at 2^25, so a
 * long result is laid out in pages under this cap instead of at 28 px a row.
 */
export const SCROLL_CAP_PX = 8_000_000;

/**
 * How a result's rows map onto the scroll box. Below the cap every row has its
 * own 28 × zoom pixels. Above it the content is `real` pixels tall (the cap)
 * and the rows' unscaled height is cut into `pages` pages of a hundredth of the
 * cap each: within a page scrolling is one to one, and each page further down
 * shows the rows `jump` pixels further on, so the last page ends at the last row.
 */
export interface ScrollScale {
  rowPx: number;
  virtual: number;
  real: number;
  pageHeight: number;
  pages: number;
  jump: number;
}

export function scrollScale(total: number, zoom: number): ScrollScale {
  const cap = SCROLL_CAP_PX;
  const rowPx = ROW_HEIGHT * zoom;
  const virtual = rowPx * Math.max(0, total);
  if (virtual <= cap) return { rowPx, virtual, real: virtual, pageHeight: virtual, pages: 1, jump: 0 };
  const pageHeight = cap / 100;
  const pages = Math.floor(virtual / pageHeight);
  return { rowPx, virtual, real: cap, pageHeight, pages, jump: (virtual - cap) / (pages - 1) };
}

/** Screen pixels the rows sit above where a scroll position shows them (0 below the cap). */
export function scrollOffset(scale: ScrollScale, scrollTop: number, clientHeight: number): number {
  if (scale.pages <= 1) return 0;
  const room = Math.max(1, scale.real - clientHeight);
  const virtualTop = (Math.max(0, scrollTop) * (scale.virtual - clientHeight)) / room;
  const page = Math.max(0, Math.min(scale.pages - 1, Math.floor(virtualTop / scale.pageHeight)));
  return Math.round(page * scale.jump);
}

/**
 * Heights (unzoomed pixels) of the spacers above and below the window's rows,
 * for the page whose offset is given; together with the rows they make the
 * scroll height stand for all rows, capped as scrollScale says.
 */
export function spacerHeights(
  fullStart: number,
  shown: number,
  total: number,
  zoom = 1,
  offset = 0,
): { top: number; bottom: number } {
  const scale = scrollScale(total, zoom);
  if (scale.pages <= 1)
    return { top: ROW_HEIGHT * fullStart, bottom: ROW_HEIGHT * Math.max(0, total - fullStart - shown) };
  const top = Math.max(0, (fullStart * scale.rowPx - offset) / zoom);
  const bottom = Math.max(0, scale.real / zoom - top - ROW_HEIGHT * shown);
  return { top, bottom };
}

export interface ScrollBox {
  scrollTop: number;
  clientHeight: number;
  scrollHeight: number;
}

/** The window to fetch for a scroll position; null when the view is short. */
export function scrollFetchArgs(
  box: ScrollBox,
  total: number,
  zoom: number,
  offset = 0,
): { offset: number; limit: number } | null {
  if (total <= SLICE_SIZE) return null;
  const h = ROW_HEIGHT * zoom;
  if (box.scrollTop <= h) return { offset: 0, limit: SLICE_SIZE };
  if (box.scrollHeight - (box.scrollTop + box.clientHeight) <= h)
    return { offset: Math.max(0, total - SLICE_SIZE), limit: SLICE_SIZE };
  return { offset: Math.max(0, Math.floor((box.scrollTop + offset) / h) - SLICE_SIZE), limit: WINDOW_SIZE };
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
