import { describe, expect, it } from "vitest";
import { emptySliceCache, type RowMode, type SliceCache } from "../model/mainState";
import {
  cellText,
  hoverPlacement,
  rowNumbers,
  rowsShown,
  scrollFetchArgs,
  scrollOffset,
  scrollScale,
  SCROLL_CAP_PX,
  spacerHeights,
  windowCovers,
  windowRange,
  zoomKeyStep,
  zoomStep,
} from "./previewMath";
import { previewOf, rowsFrom } from "../testing/previewFixture";

const cache = (patch: Partial<SliceCache> = {}): SliceCache => ({ ...emptySliceCache(), ...patch });
const ids = (rows: Record<string, unknown>[]) => rows.map((r) => r.id);
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, k) => String(from + k));

describe("rows shown and their numbers on a 1000-row view", () => {
  const preview = previewOf(1000);
  const dots = ["...", "...", "..."];
  const table: [string, RowMode, SliceCache, unknown[], string[]][] = [
    ["peek", "peek", cache(), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, "...", "...", "...", 991, 992, 993, 994, 995, 996, 997, 998, 999, 1000],
      [...range(1, 10), ...dots, ...range(991, 1000)]],
    ["head before its slice", "head", cache(), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], range(1, 10)],
    ["head from the cache", "head", cache({ head: rowsFrom(0, 50) }), ids(rowsFrom(0, 50)), range(1, 50)],
    ["tail before its slice", "tail", cache(), [991, 992, 993, 994, 995, 996, 997, 998, 999, 1000], range(991, 1000)],
    ["tail from the cache", "tail", cache({ tail: rowsFrom(950, 50) }), ids(rowsFrom(950, 50)), range(951, 1000)],
    ["full window", "full", cache({ full: rowsFrom(450, 101), fullStart: 450, fullTotal: 1000 }), ids(rowsFrom(450, 101)),
      range(451, 551)],
    ["full before its window", "full", cache(), [], []],
  ];
  it.each(table)("%s", (_, mode, c, shownIds, numbers) => {
    const rows = rowsShown(preview, mode, c);
    expect(ids(rows)).toEqual(shownIds);
    expect(rowNumbers(rows, mode, c, 1000)).toEqual(numbers);
  });

  it("a short view shows every row in each mode, numbered from 1", () => {
    const short = previewOf(15);
    for (const mode of ["peek", "head", "tail"] as RowMode[]) {
      const rows = rowsShown(short, mode, cache());
      expect(rowNumbers(rows, mode, cache(), 15)).toEqual(range(1, 15));
    }
  });

  it("tail numbers never fall below the row position when the total is unknown", () => {
    const rows = rowsFrom(0, 5);
    expect(rowNumbers(rows, "tail", cache({ tail: rows }), 3)).toEqual(range(1, 5));
  });

  it("a preview without rows shows none in every mode", () => {
    expect(rowsShown({ columns: ["a"], rows: [] }, "head", cache({ head: rowsFrom(0, 3) }))).toEqual([]);
    expect(rowsShown(null, "full", cache({ full: rowsFrom(0, 3) }))).toEqual([]);
  });
});

describe("window start and clamping", () => {
  it.each([
    [0, 50, 1000, 0, 50],
    [-30, 101, 1000, 0, 101],
    [950, 101, 1000, 899, 101],
    [5000, 101, 1000, 899, 101],
    [0, 50, 40, 0, 40],
    [10, 101, 40, 0, 40],
    [7, 50, 0, 7, 50],
    [-7, 50, 0, 0, 50],
  ])("offset %d limit %d of %d rows -> start %d count %d", (offset, limit, total, start, count) => {
    expect(windowRange(offset, limit, total)).toEqual({ start, count });
  });

  it.each([
    [0, 50, true],
    [50, 51, true],
    [50, 52, false],
    [0, 102, false],
  ])("a window 0..100 covers %d + %d: %s", (start, count, covered) => {
    expect(windowCovers(cache({ full: rowsFrom(0, 101), fullStart: 0 }), start, count)).toBe(covered);
  });
});

describe("scroll position to fetch arguments", () => {
  const box = (scrollTop: number, scrollHeight = 28000, clientHeight = 500) => ({ scrollTop, scrollHeight, clientHeight });
  it.each([
    ["top", box(20), 1000, 1, { offset: 0, limit: 50 }],
    ["first row at zoom 2", box(56), 1000, 2, { offset: 0, limit: 50 }],
    ["560 px: row 20 less 50, held at 0", box(560), 1000, 1, { offset: 0, limit: 101 }],
    ["2800 px", box(2800), 1000, 1, { offset: 50, limit: 101 }],
    ["2800 px at zoom 2", box(2800, 56000), 1000, 2, { offset: 0, limit: 101 }],
    ["bottom", box(27480), 1000, 1, { offset: 950, limit: 50 }],
    ["short view", box(300), 50, 1, null],
  ])("%s", (_, b, total, zoom, args) => {
    expect(scrollFetchArgs(b, total, zoom)).toEqual(args);
  });
});

describe("spacers", () => {
  it.each([
    [0, 50, 1000, 0, 950 * 28],
    [450, 101, 1000, 450 * 28, 449 * 28],
    [0, 40, 40, 0, 0],
    [980, 50, 1000, 980 * 28, 0],
  ])("start %d, %d rows of %d", (start, shown, total, top, bottom) => {
    expect(spacerHeights(start, shown, total)).toEqual({ top, bottom });
  });
});

describe("zoom", () => {
  it("twelve steps up from 1 stop at 2", () => {
    let z = 1;
    for (let i = 0; i < 12; i++) z = zoomStep(z, 0.1);
    expect(z).toBe(2);
  });
  it("steps round to one decimal and stop at 0.5", () => {
    expect(zoomStep(0.5, -0.1)).toBe(0.5);
    expect(zoomStep(0.7, -0.1)).toBe(0.6);
    expect(zoomStep(1.2, 0.1)).toBe(1.3);
    let z = 1;
    for (let i = 0; i < 3; i++) z = zoomStep(z, 0.1);
    expect(z).toBe(1.3);
  });
  it.each([
    ["+", "", 0.1],
    ["=", "Equal", 0.1],
    ["+", "NumpadAdd", 0.1],
    ["-", "Minus", -0.1],
    ["_", "Minus", -0.1],
    ["-", "NumpadSubtract", -0.1],
    ["0", "Digit0", 0],
  ])("key %s (%s)", (key, code, step) => {
    expect(zoomKeyStep(key, code)).toBe(step);
  });
});

describe("cell text", () => {
  it.each([
    [null, ""],
    [undefined, ""],
    [true, "true"],
    [false, "false"],
    [2024, "2024"],
    [1.5, "1.5"],
    ["x", "x"],
    [[1, "a"], '[1,"a"]'],
    [{ a: 1 }, '{"a":1}'],
  ])("%j", (v, text) => {
    expect(cellText(v)).toBe(text);
  });
});

describe("full-text box of a hovered cell", () => {
  const view = { width: 1688, height: 1000 };
  it.each([
    ["below a cell in the upper part", { left: 300, top: 100, bottom: 128 }, { left: 300, top: 130 }],
    ["kept inside the right edge", { left: 1500, top: 100, bottom: 128 }, { left: 1688 - 480 - 8, top: 130 }],
    ["kept inside the left edge", { left: -40, top: 100, bottom: 128 }, { left: 8, top: 130 }],
    ["above a cell in the lower part", { left: 300, top: 900, bottom: 928 }, { left: 300, bottom: 102 }],
  ])("%s", (_, cell, placed) => {
    expect(hoverPlacement(cell, view)).toEqual(placed);
  });
});

describe("scroll height held under the cap", () => {
  const cap = SCROLL_CAP_PX;
  const vp = 600;
  // The row a scroll position shows at the top, as the page lays it out.
  const rowAt = (total: number, zoom: number, scrollTop: number) => {
    const scale = scrollScale(total, zoom);
    return Math.floor((scrollTop + scrollOffset(scale, scrollTop, vp)) / scale.rowPx);
  };

  it.each([
    [1000, 1],
    [100_000, 2],
  ])("%d rows at zoom %d keep 28 px a row", (total, zoom) => {
    const scale = scrollScale(total, zoom);
    expect(scale).toMatchObject({ pages: 1, real: 28 * zoom * total });
    expect(scrollOffset(scale, 12_345, vp)).toBe(0);
  });

  it.each([
    [700_000, 1],
    [700_000, 2],
    [1_000_000, 0.5],
    [10_000_000, 2],
  ])("%d rows at zoom %d: height capped, first and last rows reachable", (total, zoom) => {
    const scale = scrollScale(total, zoom);
    expect(scale.real).toBe(cap);
    expect(rowAt(total, zoom, 0)).toBe(0);
    const bottom = scale.real - vp;
    const off = scrollOffset(scale, bottom, vp);
    // The last row's bottom edge lands on the bottom of the scroll box.
    expect(total * scale.rowPx - off).toBeCloseTo(scale.real, 0);
    // The spacers and the last 50 rows fill exactly the capped height.
    const { top, bottom: below } = spacerHeights(total - 50, 50, total, zoom, off);
    expect((top + 50 * 28 + below) * zoom).toBeCloseTo(cap, 3);
    expect(below).toBeCloseTo(0, 3);
  });

  it("scrolling within a page moves one pixel a pixel, and rows only go forward", () => {
    const total = 1_000_000;
    let last = -1;
    for (let top = 0; top <= cap - vp; top += 9_973) {
      const row = rowAt(total, 1, top);
      expect(row).toBeGreaterThanOrEqual(last);
      last = row;
    }
    expect(last).toBeGreaterThan(total - 400);
    const scale = scrollScale(total, 1);
    expect(scrollOffset(scale, 100, vp)).toBe(scrollOffset(scale, 100 + 28 * 5, vp));
  });

  it("the fetched window covers the rows the position shows", () => {
    const total = 1_000_000;
    const scale = scrollScale(total, 1);
    const top = 4_321_000;
    const off = scrollOffset(scale, top, vp);
    const args = scrollFetchArgs({ scrollTop: top, scrollHeight: scale.real, clientHeight: vp }, total, 1, off)!;
    const shown = rowAt(total, 1, top);
    expect(args.offset).toBeLessThanOrEqual(shown);
    expect(args.offset + args.limit).toBeGreaterThan(shown + vp / 28);
    // Laid out with that offset, the row shown sits at the scroll position.
    const { top: spacer } = spacerHeights(args.offset, args.limit, total, 1, off);
    expect(spacer + (shown - args.offset) * 28).toBeLessThanOrEqual(top);
    expect(spacer + (shown - args.offset + 1) * 28).toBeGreaterThan(top);
  });
});
