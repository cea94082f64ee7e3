// Full mode on a long result against the real processor: the scroll height
// stays under what browsers paint, and the last row is reachable at zoom 1
// and 2 by the scroll bar's bottom and by the End key.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { $, startApp, waitUntil } from "./harness.mjs";

const ROWS = 700_000;
let app;
let file;

before(async () => {
  app = await startApp({ store: { settings: { language: "en" } } });
  file = path.join(app.tmp, "long.csv");
  const lines = ["id,name"];
  for (let i = 1; i <= ROWS; i++) lines.push(`${i},r${i}`);
  writeFileSync(file, lines.join("\n") + "\n");
  // The "#" text of the row painted at a height of the scroll box (a fraction
  // of it, or its bottom edge); what is painted there, not what the DOM holds.
  await app.page.evaluate(() => {
    window.rowNumberAt = (box, at) => {
      const r = box.getBoundingClientRect();
      const y = at === "bottom" ? r.bottom - 12 : r.top + r.height * at;
      const row = document.elementFromPoint(r.left + 20, y)?.closest('[data-testid="preview-row"]');
      return row?.querySelector("td")?.textContent ?? null;
    };
  });
});
after(async () => {
  await app?.close();
});

const page = () => app.page;

/** The "#" text of the row painted at the box's bottom edge (and the box's heights). */
const bottomRow = () =>
  page().locator($("preview-scroll")).evaluate((box) => ({
    number: window.rowNumberAt(box, "bottom"),
    height: box.scrollHeight,
    top: box.scrollTop,
  }));

async function waitForBottomRow(number) {
  await page().waitForFunction(
    ([sel, number]) => window.rowNumberAt(document.querySelector(sel), "bottom") === number,
    [$("preview-scroll"), number],
    { timeout: 20000 },
  );
}

test("every row of a 700,000-row result is reachable in Full at zoom 1 and 2", async () => {
  app.queueDialog(file);
  await page().click($("file-chip"));
  await waitUntil(() => app.replies.some((r) => r && r.columns), 30000, "the load reply");
  await page().click($("row-mode-full"));
  await page().waitForSelector($("preview-row"));

  // The scroll bar's bottom.
  await page().locator($("preview-scroll")).evaluate((box) => {
    box.scrollTop = box.scrollHeight;
  });
  await waitForBottomRow(String(ROWS));
  const one = await bottomRow();
  assert.ok(one.height < 2 ** 24, `scroll height ${one.height} stays paintable`);

  // Zoom 2 (ten steps up), back to the top, then the End key.
  for (let i = 0; i < 10; i++) await page().keyboard.press("Control+Equal");
  await page().waitForFunction((sel) => document.querySelector(sel)?.textContent?.includes("200%"), $("preview-counts"));
  await page().locator($("preview-scroll")).evaluate((box) => {
    box.scrollTop = 0;
  });
  await page().waitForFunction((sel) => document.querySelector(sel)?.querySelector("td")?.textContent === "1", $("preview-row"));
  await page().locator($("preview-scroll")).click({ position: { x: 40, y: 80 } });
  await page().keyboard.press("End");
  await waitForBottomRow(String(ROWS));
  const two = await bottomRow();
  assert.ok(two.height < 2 ** 24, `scroll height ${two.height} at zoom 2 stays paintable`);

  // Half-way down the bar shows rows from the middle of the result.
  await page().locator($("preview-scroll")).evaluate((box) => {
    box.scrollTop = (box.scrollHeight - box.clientHeight) / 2;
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
