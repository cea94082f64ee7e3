// Full mode on a long result against the real processor: the scroll height
// stays under what browsers paint, every row can be brought on screen at
// every zoom, the smallest scroll step never skips a row, a change made
// while scrolled (a filter, the zoom, the total row) shows rows at once, and
// at every zoom and window size the painted rows fill the box.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { $, load, quiet, startApp, waitUntil, WINDOW } from "./harness.mjs";

const ROWS = 700_000;
let app;
let file;

before(async () => {
  app = await startApp({ store: { settings: { language: "en" } } });
  file = path.join(app.tmp, "long.csv");
  const lines = ["id,name"];
  for (let i = 1; i <= ROWS; i++) lines.push(`${i},r${i}`);
  writeFileSync(file, lines.join("\n") + "\n");
  // What is painted, not what the DOM holds: the "#" of the row at a height
  // of the scroll box, and of the first and last rows with a pixel in sight.
  await app.page.evaluate(() => {
    const numberAt = (x, y) => {
      const row = document.elementFromPoint(x, y)?.closest('[data-testid="preview-row"]');
      const text = row?.querySelector("td")?.textContent;
      return text ? Number(text) : null;
    };
    window.rowNumberAt = (box, at) => {
      const r = box.getBoundingClientRect();
      const y = at === "bottom" ? r.bottom - 12 : r.top + r.height * at;
      const n = numberAt(r.left + 20, y);
      return n === null ? null : String(n);
    };
    // The bottom of the header cells, which stick to the top of the box.
    window.headBottom = (box) => Math.max(...[...box.querySelectorAll("thead th")].map((th) => th.getBoundingClientRect().bottom));
    window.painted = (box) => {
      const r = box.getBoundingClientRect();
      const head = window.headBottom(box);
      return {
        top: numberAt(r.left + 20, head + 1),
        bottom: numberAt(r.left + 20, r.top + box.clientTop + box.clientHeight - 1),
        scrollTop: box.scrollTop,
        height: box.scrollHeight,
      };
    };
    // The "#" of the row painted every 4 pixels from below the header to the box's bottom edge.
    window.column = (box) => {
      const r = box.getBoundingClientRect();
      const bottom = r.top + box.clientTop + box.clientHeight - 1;
      const out = [];
      for (let y = window.headBottom(box) + 1; y < bottom; y += 4) out.push(numberAt(r.left + 20, y));
      out.push(numberAt(r.left + 20, bottom));
      return out;
    };
    // Rows held in the page stand in while the rows for the position are fetched.
    const busy = (box) => box.querySelector('tbody[aria-busy="true"]') !== null;
    // Scrolls the box to `top`, lets the page draw, and waits until the rows for
    // the position are painted at both ends.
    window.scrollAndRead = async (box, top) => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
      if (top !== null) box.scrollTop = top;
      await frame();
      await frame();
      let p = window.painted(box);
      const end = performance.now() + 15000;
      while ((p.top === null || p.bottom === null || busy(box)) && performance.now() < end) {
        await frame();
        p = window.painted(box);
      }
      return p;
    };
  });
});
after(async () => {
  await app?.close();
});

const page = () => app.page;
const box = () => page().locator($("preview-scroll"));

/** Scrolls to `top` ("end", "middle", a pixel, or null to stay) and returns the rows painted. */
const scrollTo = (top) =>
  box().evaluate(
    (b, top) =>
      window.scrollAndRead(
        b,
        top === "end" ? b.scrollHeight : top === "middle" ? Math.round((b.scrollHeight - b.clientHeight) / 2) : top,
      ),
    top,
  );

/** The "#" text of the row painted at the box's bottom edge (and the box's heights). */
const bottomRow = () =>
  box().evaluate((b) => ({ number: window.rowNumberAt(b, "bottom"), height: b.scrollHeight, top: b.scrollTop }));

async function waitForBottomRow(number) {
  await page().waitForFunction(
    ([sel, number]) => window.rowNumberAt(document.querySelector(sel), "bottom") === number,
    [$("preview-scroll"), number],
    { timeout: 20000 },
  );
}

async function waitFor(check, ms, what) {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out after ${ms} ms waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const rowCount = async () => Number(/Rows: (\d+)/.exec(await page().locator($("preview-counts")).textContent())?.[1]);

async function setZoom(percent) {
  for (let i = 0; i < 20; i++) {
    const text = await page().locator($("preview-counts")).textContent();
    const now = Number(/(\d+)%/.exec(text)?.[1]);
    if (now === percent) return;
    await page().keyboard.press(now < percent ? "Control+Equal" : "Control+Minus");
  }
  throw new Error(`zoom did not reach ${percent}%`);
}

test("every row of a 700,000-row result is reachable in Full at zoom 1 and 2", async () => {
  app.queueDialog(file);
  await page().click($("file-chip"));
  await waitUntil(() => app.replies.some((r) => r && r.columns), 30000, "the load reply");
  await page().click($("row-mode-full"));
  await page().waitForSelector($("preview-row"));

  // The scroll bar's bottom.
  await box().evaluate((b) => {
    b.scrollTop = b.scrollHeight;
  });
  await waitForBottomRow(String(ROWS));
  const one = await bottomRow();
  assert.ok(one.height < 2 ** 24, `scroll height ${one.height} stays paintable`);

  // Zoom 2, back to the top, then the End key.
  await setZoom(200);
  await box().evaluate((b) => {
    b.scrollTop = 0;
  });
  await page().waitForFunction((sel) => document.querySelector(sel)?.querySelector("td")?.textContent === "1", $("preview-row"));
  await box().click({ position: { x: 40, y: 80 } });
  await page().keyboard.press("End");
  await waitForBottomRow(String(ROWS));
  const two = await bottomRow();
  assert.ok(two.height < 2 ** 24, `scroll height ${two.height} at zoom 2 stays paintable`);

  // Half-way down the bar shows rows from the middle of the result.
  await box().evaluate((b) => {
    b.scrollTop = (b.scrollHeight - b.clientHeight) / 2;
  });
  await page().waitForFunction(
    ([sel, rows]) => {
      const n = Number(window.rowNumberAt(document.querySelector(sel), 0.5));
      return n > rows * 0.4 && n < rows * 0.6;
    },
    [$("preview-scroll"), ROWS],
    { timeout: 20000 },
  );
});

test("one pixel of scroll never skips a row at zoom 0.5, 1 and 2", async () => {
  for (const zoom of [50, 100, 200]) {
    await setZoom(zoom);
    await scrollTo(null);
    const { max } = await box().evaluate((b) => ({ max: b.scrollHeight - b.clientHeight }));
    // Stretches across the top (the first rows' window gives way to windows
    // around the position), a quarter and half of the bar (a new window every
    // few pixels) and the bottom (the last rows' window takes over).
    for (const from of [0, Math.round(max / 4), Math.round(max / 2), max - 40]) {
      let prev = await scrollTo(from);
      for (let t = from + 1; t <= from + 40; t++) {
        const now = await scrollTo(t);
        const where = `zoom ${zoom}%, ${t} px: rows ${prev.top}..${prev.bottom} then ${now.top}..${now.bottom}`;
        assert.ok(now.top >= prev.top && now.top <= prev.bottom + 1, where);
        prev = now;
      }
      if (from === 0) assert.equal((await scrollTo(0)).top, 1);
      if (from === max - 40) assert.equal(prev.bottom, ROWS);
    }
    assert.ok((await scrollTo(null)).height < 2 ** 24);
  }
});

/** The cells of the row numbered `target` when it is painted whole inside the box, else null. */
const shownWhole = (target) =>
  box().evaluate((b, target) => {
    const r = b.getBoundingClientRect();
    const head = window.headBottom(b);
    const bottom = r.top + b.clientTop + b.clientHeight;
    const row = [...b.querySelectorAll('[data-testid="preview-row"]')].find((x) => x.cells[0].textContent === String(target));
    if (!row) return null;
    const c = row.getBoundingClientRect();
    if (c.top < head - 0.5 || c.bottom > bottom + 0.5) return null;
    const hit = document.elementFromPoint(r.left + 20, (c.top + c.bottom) / 2)?.closest('[data-testid="preview-row"]');
    return hit === row ? [...row.cells].map((x) => x.textContent) : null;
  }, target);

test("chosen rows in the middle come on screen by the bar and the arrow keys; PageDown and the wheel move at most a page", async () => {
  await setZoom(100);
  for (const target of [123_457, 350_000, 604_321]) {
    // The bar's position that puts the row fourth from the top, as near as a pixel gets.
    const near = await box().evaluate((b, first) => {
      const head = b.querySelector("thead").getBoundingClientRect().height;
      const rowPx = b.querySelector('[data-testid="preview-row"]').getBoundingClientRect().height;
      const lastFirst = 700_000 - (b.clientHeight - head) / rowPx;
      return Math.round((first / lastFirst) * (b.scrollHeight - b.clientHeight));
    }, target - 4);
    let p = await scrollTo(near);
    assert.deepEqual(await shownWhole(target), [String(target), String(target), `r${target}`], `rows ${p.top}..${p.bottom}`);

    // Each arrow key moves the rows by one.
    await box().evaluate((b) => b.focus());
    for (const key of ["ArrowDown", "ArrowDown", "ArrowUp"]) {
      await page().keyboard.press(key);
      const now = await scrollTo(null);
      assert.equal(now.top, p.top + (key === "ArrowDown" ? 1 : -1), `${key} from ${p.top}`);
      p = now;
    }
    assert.ok(await shownWhole(target));

    await page().keyboard.press("PageDown");
    const paged = await scrollTo(null);
    assert.ok(paged.top > p.top + 1 && paged.top <= p.bottom + 1, `PageDown from ${p.top}..${p.bottom} to ${paged.top}`);

    // A wheel notch down and back up.
    const b = await box().boundingBox();
    await page().mouse.move(b.x + 60, b.y + b.height / 2);
    await page().mouse.wheel(0, 100);
    const down = await scrollTo(null);
    assert.ok(down.top > paged.top && down.top <= paged.bottom + 1, `wheel from ${paged.top}..${paged.bottom} to ${down.top}`);
    await page().mouse.wheel(0, -100);
    assert.equal((await scrollTo(null)).top, paged.top);
  }
});

test("a filter, the zoom or the total row changed while scrolled shows rows where the box stands", async () => {
  await setZoom(100);
  // The filter list holds one entry "id > value" at a time.
  const filter = (value) => async () => {
    const del = page().locator('[data-testid="filter-list"] button[title="Delete"]');
    while ((await del.count()) > 0) await del.first().click();
    await page().locator("#filter-column").selectOption("id");
    await quiet(app);
    await page().locator("#filter-name").selectOption("> greater than");
    await page().getByTestId("filter-value").fill(String(value));
    await page().locator('[data-testid="filter-form"] button:has-text("Add")').click();
    await page().getByTestId("filters-apply").click();
  };
  const totalRow = (on) => async () => {
    const box = page().getByLabel("Total row", { exact: true });
    await (on ? box.check() : box.uncheck());
  };
  const zoomTo = (percent) => () => setZoom(percent);

  const changes = [
    ["filter Apply", filter(295_771), 404_229, filter(0), ROWS],
    ["zoom", zoomTo(90), ROWS, zoomTo(100), ROWS],
  ];
  const grouped = [["Total row", totalRow(true), ROWS + 1, totalRow(false), ROWS]];

  async function check(name, where, change, total) {
    const from = app.requests.length;
    await change();
    await waitFor(async () => (await rowCount()) === total, 30000, `${name}: Rows: ${total}`);
    await quiet(app);
    const p = await scrollTo(null);
    const what = `${name} at the ${where}: rows ${p.top}..${p.bottom} of ${total}`;
    assert.ok(p.top !== null && p.bottom !== null, what);
    if (where === "end") assert.equal(p.bottom, total, what);
    else assert.ok(p.top > total * 0.3 && p.bottom < total * 0.7, what);
    assert.ok(p.height < 2 ** 24, what);
    assert.ok(app.requests.slice(from).some((r) => r && r.get_preview_slice && r.mode === "window") || name.startsWith("zoom"), what);
  }

  async function run(table) {
    for (const [name, change, total, undo, back] of table)
      for (const where of ["end", "middle"]) {
        await scrollTo(where);
        await check(name, where, change, total);
        await check(`${name} undone`, where, undo, back);
      }
  }

  // Filters choose among the selected columns.
  await page().getByRole("button", { name: "All columns" }).click();
  await page().getByTestId("selection-panel").getByRole("button", { name: "Apply" }).click();
  await waitFor(() => app.requests.some((r) => r && r.selected_columns), 10000, "the selection");
  await quiet(app);
  await run(changes);

  // A grouping of one row per id, shown in Full.
  await page().click($("tab-group"));
  await page().getByLabel("Group by: Column", { exact: true }).selectOption("id");
  await page().getByLabel("Add + Group by", { exact: true }).click();
  await page().getByLabel("Result: Aggregation", { exact: true }).selectOption("Count");
  await page().getByLabel("Result: Column", { exact: true }).selectOption("name");
  await page().getByLabel("Add + Result", { exact: true }).click();
  await page().click($("group-apply"));
  await waitFor(async () => (await rowCount()) === ROWS, 60000, "the grouping");
  await quiet(app);
  await page().click($("row-mode-full"));
  await page().waitForSelector($("preview-row"));
  await run(grouped);
});

test("at every zoom and window size a jump, one-pixel steps and a zoom step paint rows that fill the box", async () => {
  // Plain up to 70 % (28 × 0.7 × 404,229 px stays under the cap), scaled from 90 %.
  const rows = 404_229;
  const mid = path.join(app.tmp, "mid.csv");
  const lines = ["id,name"];
  for (let i = 1; i <= rows; i++) lines.push(`${i},r${i}`);
  writeFileSync(mid, lines.join("\n") + "\n");
  await load(app, mid);
  await page().click($("view-filtered"));
  await page().click($("row-mode-full"));
  await page().waitForSelector($("preview-row"));

  const failed = () => page().evaluate(() => document.body.innerText.includes("could not be shown"));
  /** The rows painted down the box: all there, in order, none skipped. */
  async function filled(where) {
    const col = await box().evaluate((b) => window.column(b));
    assert.ok(!(await failed()), `${where}: the panel failed`);
    assert.ok(col.every((n) => n !== null), `${where}: a blank band in ${JSON.stringify(col)}`);
    for (let i = 1; i < col.length; i++) assert.ok(col[i] - col[i - 1] <= 1 && col[i] >= col[i - 1], `${where}: ${JSON.stringify(col)}`);
    return col;
  }

  for (const size of [{ width: 1920, height: 1080 }, WINDOW])
    for (const zoom of [50, 70, 90, 110, 130]) {
      await page().setViewportSize(size);
      await setZoom(zoom);
      const at = `${size.width}x${size.height} at ${zoom} %`;
      // A jump to a third of the bar.
      const third = await box().evaluate((b) => Math.round((b.scrollHeight - b.clientHeight) / 3));
      let p = await scrollTo(third);
      const col = await filled(`${at}, a jump to a third`);
      assert.ok(Math.abs(col[0] - rows / 3) < rows / 50, `${at}: row ${col[0]} at a third`);
      // One-pixel steps.
      for (let t = third + 1; t <= third + 12; t++) {
        const now = await scrollTo(t);
        await filled(`${at}, one-pixel steps at ${t} px`);
        assert.ok(now.top >= p.top && now.top <= p.bottom + 1, `${at}, ${t} px: rows ${p.top}..${p.bottom} then ${now.top}..${now.bottom}`);
        p = now;
      }
      // A zoom step while scrolled keeps the first row.
      await page().keyboard.press(zoom < 130 ? "Control+Equal" : "Control+Minus");
      const zoomed = await scrollTo(null);
      await filled(`${at}, a zoom step`);
      assert.ok(Math.abs(zoomed.top - p.top) <= 1, `${at}: row ${p.top} first before the zoom step, ${zoomed.top} after`);
    }
  assert.deepEqual(app.pageErrors, []);
});
