import { describe, expect, it } from "vitest";
import { emptySliceCache, type RowMode, type SliceCache } from "../model/mainState";
import {
  cellText,
  hoverPlacement,
  rowNumbers,
  rowsShown,
  firstRowAt,
  fullLayout,
  keepFirstRow,
  keyRows,
  rowsInBox,
  scrollRange,
  scrollScale,
  scrollTopFor,
  SCROLL_CAP_PX,
  wheelRows,
  windowAt,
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
  // The window asked for: the box holds 500 / 28 = 17.9 rows at zoom 1 (19 with
  // the part rows), 8.9 at zoom 2 (10), and 50 rows more on each side.
  const scrollFetchArgs = (b: ReturnType<typeof box>, total: number, zoom: number, travel = 0) => {
    const scale = scrollScale(total, zoom);
    const view = { clientHeight: b.clientHeight, headPx: 0 };
    const args = windowAt(firstRowAt(scale, view, b.scrollTop), scrollRange(scale, view).visible, total, travel);
    return args && windowRange(args.offset, args.limit, total);
  };
  it.each([
    ["top", box(20), 1000, 1, 0, { start: 0, count: 119 }],
    ["first row at zoom 2", box(56), 1000, 2, 0, { start: 0, count: 110 }],
    ["560 px: row 20 less 50, held at 0", box(560), 1000, 1, 0, { start: 0, count: 119 }],
    ["2800 px", box(2800), 1000, 1, 0, { start: 50, count: 119 }],
    ["2800 px moving down: 75 rows ahead", box(2800), 1000, 1, 1, { start: 75, count: 119 }],
    ["2800 px moving up: 75 rows ahead", box(2800), 1000, 1, -1, { start: 25, count: 119 }],
    ["2800 px at zoom 2", box(2800, 56000), 1000, 2, 0, { start: 0, count: 110 }],
    ["bottom: the last rows", box(27480), 1000, 1, 1, { start: 881, count: 119 }],
    ["a 1000-px box at zoom 0.5: 71.4 rows, 73 with the part rows", box(7000, 14000, 1000), 1000, 0.5, 0, { start: 450, count: 173 }],
    ["short view", box(300), 50, 1, 0, null],
  ])("%s", (_, b, total, zoom, travel, args) => {
    expect(scrollFetchArgs(b, total, zoom, travel)).toEqual(args);
  });
});

describe("spacers", () => {
  it.each([
    [0, 50, 1000, 0, 950 * 28],
    [450, 101, 1000, 450 * 28, 449 * 28],
    [0, 40, 40, 0, 0],
    [980, 50, 1000, 980 * 28, 0],
  ])("start %d, %d rows of %d", (start, shown, total, top, bottom) => {
    expect(fullLayout(start, shown, total)).toEqual({ from: start, to: start + shown, top, bottom, body: total * 28, stale: false });
  });

  // A box of 20 rows over a window of rows 450..550.
  it.each([
    ["rows held: their own place", 500, 450, false],
    ["the last row held in sight", 530, 450, false],
    ["rows below the window: the window moves down to fill the box", 540, 460, true],
    ["far past the window: its last row at the box's bottom", 90_000, 89_920, true],
    ["above the window: drawn from the box's first row", 10, 10, true],
  ])("%s", (_, first, place, stale) => {
    const l = fullLayout(450, 101, 100_000, 1, { top: 0, first, visible: 20 });
    expect(l).toEqual({ from: 450, to: 551, top: place * 28, bottom: (100_000 - place - 101) * 28, body: 2_800_000, stale });
  });

  it("the window stands in for the rows of a scaled position until they come", () => {
    const total = 700_000;
    const scale = scrollScale(total, 1);
    const top = 4_000_000;
    const first = 350_000.5;
    const l = fullLayout(450, 101, total, 1, { top, first, visible: 20 });
    expect(l.stale).toBe(true);
    // The window's rows fill the box: the first drawn at or above its top, the last at or below its bottom.
    const y = (i: number) => l.top + (i - l.from) * scale.rowPx;
    const at = l.from + Math.floor((top - l.top) / scale.rowPx);
    expect(y(at)).toBeLessThanOrEqual(top);
    expect(l.to - at).toBeGreaterThanOrEqual(rowsInBox(20));
    expect(l.top + (l.to - l.from) * 28 + l.bottom).toBeCloseTo(scale.body, 3);
    expect(fullLayout(349_975, 121, total, 1, { top, first, visible: 20 }).stale).toBe(false);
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

describe("scaled mapping past the cap", () => {
  const cap = SCROLL_CAP_PX;
  const view = (zoom: number) => ({ clientHeight: 600, headPx: 21 * zoom });
  // The rows painted at a scroll position, laid out as the page draws them:
  // the first and last row with any pixel inside the box below the header.
  function painted(total: number, zoom: number, scrollTop: number, first?: number) {
    const scale = scrollScale(total, zoom);
    const v = view(zoom);
    const { maxTop } = scrollRange(scale, v);
    const top = Math.min(scrollTop, maxTop);
    const f = first ?? firstRowAt(scale, v, top);
    const start = Math.max(0, Math.floor(f) - 50);
    const shown = Math.min(101, total - start);
    const l = fullLayout(start, shown, total, zoom, { top, first: f });
    // Content y of row i (screen px), the header above the rows area.
    const y = (i: number) => v.headPx + l.top * zoom + (i - l.from) * scale.rowPx;
    const low = top + v.headPx;
    const high = top + v.clientHeight;
    let a = -1;
    let b = -1;
    for (let i = l.from; i < l.to; i++) {
      if (y(i) + scale.rowPx > low + 1e-6 && y(i) < high - 1e-6) {
        if (a < 0) a = i;
        b = i;
      }
    }
    // The drawn rows cover the rows in sight: no gap at either edge.
    if (a >= 0) {
      expect(y(a)).toBeLessThanOrEqual(low + 1e-6);
      expect(y(b) + scale.rowPx).toBeGreaterThanOrEqual(high - 1e-6);
    }
    // The layout fills the rows area exactly: the scroll height stays the cap.
    expect((l.top + (l.to - l.from) * 28 + l.bottom) * zoom).toBeCloseTo(scale.body, 3);
    return { a, b, maxTop };
  }

  it.each([
    [1000, 1, false],
    [285_000, 1, false],
    [286_000, 1, true],
    [700_000, 0.5, true],
    [700_000, 2, true],
  ])("%d rows at zoom %d scaled: %s; the scroll height never passes the cap", (total, zoom, scaled) => {
    const scale = scrollScale(total, zoom);
    expect(scale.scaled).toBe(scaled);
    expect(scale.body).toBe(Math.min(cap, 28 * zoom * total));
    expect(cap).toBeLessThan(2 ** 24);
  });

  it.each([
    [700_000, 0.5],
    [700_000, 1],
    [700_000, 2],
    [1_000_000, 1],
    [40_000_000, 2], // more rows than pixels
  ])("%d rows at zoom %d: first and last rows painted at the ends", (total, zoom) => {
    const top = painted(total, zoom, 0);
    expect(top.a).toBe(0);
    const end = painted(total, zoom, 1e12);
    expect(end.b).toBe(total - 1);
    // The last row ends on the box's bottom edge.
    const scale = scrollScale(total, zoom);
    const { lastFirst, maxTop } = scrollRange(scale, view(zoom));
    expect(firstRowAt(scale, view(zoom), maxTop)).toBeCloseTo(lastFirst, 6);
  });

  it.each([
    [700_000, 0.5],
    [700_000, 1],
    [700_000, 2],
    [10_000_000, 2],
  ])("%d rows at zoom %d: one pixel of scroll never skips a row", (total, zoom) => {
    const { maxTop } = painted(total, zoom, 0);
    // Stretches at the top, across fractions of the bar and at the bottom.
    for (const at of [0, 0.01, 0.1, 0.25, 0.5, 0.9, 1]) {
      const from = Math.max(0, Math.min(maxTop - 300, Math.round(at * maxTop)));
      let prev = painted(total, zoom, from);
      for (let t = from + 1; t <= from + 300; t++) {
        const now = painted(total, zoom, t);
        expect(now.a).toBeGreaterThanOrEqual(prev.a);
        expect(now.a).toBeLessThanOrEqual(prev.b + 1);
        prev = now;
      }
    }
  });

  it("a scroll position and the first row it shows go both ways", () => {
    for (const [total, zoom] of [
      [700_000, 1],
      [40_000_000, 0.5],
      [1000, 2],
    ]) {
      const scale = scrollScale(total, zoom);
      const v = view(zoom);
      for (const f of [0, 1.5, total / 3, total / 2 + 0.25]) expect(firstRowAt(scale, v, scrollTopFor(scale, v, f))).toBeCloseTo(f, 6);
    }
  });

  it("below the cap a row keeps 28 × zoom pixels", () => {
    const scale = scrollScale(1000, 2);
    expect(firstRowAt(scale, view(2), 560)).toBe(10);
    expect(scrollTopFor(scale, view(2), 10)).toBe(560);
  });

  it("a row brought to the top with the keys is painted there, one row a key", () => {
    const total = 40_000_000; // a pixel stands for several rows
    const scale = scrollScale(total, 1);
    const { visible, lastFirst } = scrollRange(scale, view(1));
    let f = total / 2;
    const start = painted(total, 1, scrollTopFor(scale, view(1), f), f);
    expect(start.a).toBe(total / 2);
    f += keyRows("ArrowDown", false, visible)!;
    expect(painted(total, 1, scrollTopFor(scale, view(1), f), f).a).toBe(total / 2 + 1);
    f += keyRows("PageDown", false, visible)!;
    const paged = painted(total, 1, scrollTopFor(scale, view(1), f), f);
    // PageDown moves the top row by less than a viewport: the old last row stays on screen.
    expect(paged.a).toBeLessThanOrEqual(start.b + 1);
    expect(paged.a).toBeGreaterThan(start.a + 1);
    expect(Math.min(lastFirst, Math.max(0, f + keyRows("End", false, visible)!))).toBe(lastFirst);
    expect(Math.max(0, f + keyRows("Home", false, visible)!)).toBe(0);
    expect(keyRows("a", false, visible)).toBeNull();
  });

  it.each([
    [100, 0, 28, 20, 100 / 28],
    [-3, 1, 28, 20, -3],
    [5000, 0, 14, 20, 19],
    [1, 2, 56, 9.5, 8],
  ])("a wheel movement of %d (mode %d) at %d px a row with %d rows visible moves %d rows", (dy, mode, rowPx, visible, rows) => {
    expect(wheelRows(dy, mode, rowPx, visible)).toBeCloseTo(rows, 9);
  });

  it("the fetched window covers the rows a position shows, however tall the box", () => {
    for (const [zoom, height] of [
      [0.5, 600],
      [0.5, 1040],
      [0.7, 1040],
      [1, 600],
      [2, 600],
    ]) {
      const total = 700_000;
      const scale = scrollScale(total, zoom);
      const v = { clientHeight: height, headPx: 21 * zoom };
      const { maxTop, lastFirst, visible } = scrollRange(scale, v);
      for (const at of [0, 0.001, 0.3, 0.77, 1]) {
        const top = Math.round(at * maxTop);
        const f = firstRowAt(scale, v, top);
        for (const travel of [-1, 0, 1]) {
          const args = windowAt(f, visible, total, travel)!;
          const { start, count } = windowRange(args.offset, args.limit, total);
          expect(start).toBeLessThanOrEqual(Math.floor(f));
          expect(start + count).toBeGreaterThanOrEqual(Math.min(total, Math.ceil(f + visible)));
        }
      }
      expect(lastFirst).toBeGreaterThan(0);
    }
  });
});

describe("the first row kept across a zoom", () => {
  const view = (zoom: number) => ({ clientHeight: 600, headPx: 21 * zoom });
  /** The first row shown after scrolling to `first` at one zoom and zooming to another. */
  function zoomed(total: number, from: number, to: number, first: number) {
    const before = scrollScale(total, from);
    const top = Math.round(scrollTopFor(before, view(from), first));
    const kept = keepFirstRow(scrollScale(total, to), view(to), firstRowAt(before, view(from), top));
    return { kept, shown: firstRowAt(scrollScale(total, to), view(to), kept.top) };
  }

  it.each([
    ["plain, zoom 1 to 2", 1000, 1, 2, 500],
    ["plain, zoom 1 to 0.7", 100_000, 1, 0.7, 33_333],
    ["plain, zoom 0.9 to 1.3", 100_000, 0.9, 1.3, 60_001],
    ["across the cap, 1.5 to 0.5", 404_229, 1.5, 0.5, 202_112],
    ["across the cap, 0.5 to 1.5", 404_229, 0.5, 1.5, 202_112],
    ["scaled both sides, 1 to 1.3", 700_000, 1, 1.3, 233_333],
  ])("%s keeps the first row", (_, total, from, to, first) => {
    expect(scrollScale(total, from).scaled || scrollScale(total, to).scaled).toBe(total === 404_229 || total === 700_000);
    const { kept, shown } = zoomed(total, from, to, first);
    // The way in rounds to a whole pixel: the row kept is within a pixel's worth of rows.
    const before = scrollScale(total, from);
    expect(Math.abs(kept.first - first)).toBeLessThanOrEqual((before.scaled ? total / before.body : 1 / before.rowPx) + 1e-9);
    expect(shown).toBeCloseTo(kept.first, 6);
  });

  it("a row the new zoom cannot bring to the top stays in sight at the bottom", () => {
    const { kept } = zoomed(1000, 2, 1, 995);
    expect(kept.first).toBeCloseTo(1000 - (600 - 21) / 28, 6);
    // A box at the end stays at the end, plain or scaled.
    for (const [total, zoom] of [
      [1000, 0.7],
      [404_229, 0.9],
    ]) {
      const scale = scrollScale(total, zoom);
      const { lastFirst, maxTop } = scrollRange(scale, view(zoom));
      expect(keepFirstRow(scale, view(zoom), Infinity)).toEqual({ top: maxTop, first: lastFirst });
    }
  });
});
