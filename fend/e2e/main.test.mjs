// The main page against the real processor: loading through the dialog, the
// row modes and the full-mode window, views keeping their caches, the header
// row, saving the view and the reset.
import { test, before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { $, load as loadIn, startApp, testFile, waitUntil } from "./harness.mjs";

let app;
let folder;
let people;

before(async () => {
  app = await startApp({ store: { settings: { language: "en" } } });
  folder = path.join(app.tmp, "my data");
  mkdirSync(folder);
  people = path.join(folder, "people.csv");
  const lines = ["id,name,city"];
  for (let i = 1; i <= 1000; i++) lines.push(`${i},n${i},c${i % 7}`);
  writeFileSync(people, lines.join("\n") + "\n");
});
after(async () => {
  await app?.close();
});
beforeEach(async () => {
  await app.goto("/");
  app.clearRequests();
});

const page = () => app.page;
const load = (file) => loadIn(app, file);

const numbers = () =>
  page().locator(`${$("preview-row")} td:first-child`).evaluateAll((cells) => cells.map((c) => c.textContent));
const range = (from, to) => Array.from({ length: to - from + 1 }, (_, k) => String(from + k));
const settle = (ms = 300) => page().waitForTimeout(ms);
const toast = () => page().textContent('[role="status"][title]');

async function waitForNumbers(first, count) {
  await page().waitForFunction(
    ([sel, first, count]) => {
      const cells = [...document.querySelectorAll(sel)];
      return cells.length === count && cells[0].textContent === first;
    },
    [`${$("preview-row")} td:first-child`, first, count],
    { timeout: 15000 },
  );
}

test("a file chosen in the dialog shows its columns, counts and the peek rows", async () => {
  await load(people);
  assert.deepEqual(app.requests, [{ master_file: people }]);
  const dialog = app.dialogCalls.at(-1);
  assert.equal(dialog.multiple, false);
  assert.deepEqual(dialog.filters.map((f) => f.name), ["Data Files", "All Files"]);
  assert.deepEqual(await page().locator($("column-chip")).evaluateAll((c) => c.map((e) => e.textContent)), ["id", "name", "city"]);
  assert.equal(await page().textContent($("preview-counts")), "Columns: 3 | Rows: 1000 | 100%");
  assert.equal(await page().textContent(`${$("file-chip")}`), "people.csv");
  assert.deepEqual(await numbers(), [...range(1, 10), "...", "...", "...", ...range(991, 1000)]);
  // The folder of the file becomes the dialog's next start.
  await waitUntil(() => app.store.ui?.current_folder === folder, 5000, "current_folder stored");
});

test("a file the processor refuses leaves the one still loaded named and shown, or none", async () => {
  const broken = path.join(folder, "broken.xlsx");
  writeFileSync(broken, "not a workbook");
  const refused = async () => {
    const before = app.replies.length;
    app.queueDialog(broken);
    await page().click($("file-chip"));
    await waitUntil(() => app.replies.slice(before).some((r) => r && r.status === "500"), 15000, "the refusal");
  };
  await refused();
  assert.equal(await page().textContent($("file-chip")), "Select File");
  assert.equal(await page().textContent($("preview-file")), "No file loaded");

  await load(people);
  await refused();
  assert.match(await toast(), /broken\.xlsx|Excel/);
  assert.equal(await page().textContent($("file-chip")), "people.csv");
  assert.equal(await page().textContent($("preview-file")), "File: people.csv");
  assert.equal(await page().locator($("column-chip")).count(), 3);
  assert.equal(await page().textContent($("preview-counts")), "Columns: 3 | Rows: 1000 | 100%");
});

test("a workbook offers its sheets; choosing one loads that sheet", async () => {
  const book = testFile("python-calamine/base.xlsx");
  await load(book);
  const select = $("sheet-select");
  assert.deepEqual(await page().locator(`${select} option`).evaluateAll((o) => o.map((e) => e.textContent)), [
    "Sheet1", "Sheet2", "Sheet3", "Merged Cells",
  ]);
  assert.equal(await page().getAttribute(select, "title"), "Excel sheet");
  app.clearRequests();
  await page().selectOption(select, "Sheet2");
  await waitUntil(() => app.replies.length === 1, 10000, "the sheet load");
  assert.deepEqual(app.requests, [{ master_file: book, sheet_name: "Sheet2" }]);
  await page().waitForFunction((sel) => document.querySelector(sel)?.value === "Sheet2", select);
  // A text file has no sheets: no selector.
  await load(people);
  assert.equal(await page().$(select), null);
});

test("head, tail and full: one slice each, and a scroll fetches one window", async () => {
  await load(people);
  app.clearRequests();

  await page().click($("row-mode-head"));
  await waitForNumbers("1", 50);
  await page().click($("row-mode-tail"));
  await waitForNumbers("951", 50);
  assert.deepEqual(app.requests, [
    { get_preview_slice: true, mode: "head", limit: 50 },
    { get_preview_slice: true, mode: "tail", limit: 50 },
  ]);
  assert.deepEqual((await numbers()).slice(-1), ["1000"]);

  // The window: the rows the box holds (part rows at both ends) and 50 more on each side.
  const holds = await page()
    .locator($("preview-scroll"))
    .evaluate((b) => Math.ceil((b.clientHeight - b.querySelector("thead").getBoundingClientRect().height) / 28) + 1);
  const size = holds + 100;
  app.clearRequests();
  await page().click($("row-mode-full"));
  await waitForNumbers("1", size);
  assert.deepEqual(app.requests, [{ get_preview_slice: true, mode: "window", offset: 0, limit: size }]);
  await settle(200);

  app.clearRequests();
  // Row 500 at the top of the box: the window starts 50 rows above it.
  await page().locator($("preview-scroll")).evaluate((box) => {
    box.scrollTop = 500 * 28;
  });
  await waitForNumbers("451", size);
  await settle();
  assert.deepEqual(app.requests, [{ get_preview_slice: true, mode: "window", offset: 450, limit: size }]);
  const dom = await page().locator($("preview-scroll")).evaluate((box) => ({
    rows: box.querySelectorAll('[data-testid="preview-row"]').length,
    top: box.scrollTop,
    height: box.scrollHeight,
  }));
  assert.equal(dom.rows, size);
  assert.equal(dom.top, 500 * 28);
  assert.ok(dom.height >= 1000 * 28, "the spacers stand for every row");

  // Back in peek nothing is fetched and the peek rows return.
  app.clearRequests();
  await page().click($("row-mode-peek"));
  await waitForNumbers("1", 23);
  assert.deepEqual(app.requests, []);
});

test("each view remembers its mode and rows: switching sends nothing twice", async () => {
  await load(people);
  await page().click($("row-mode-tail"));
  await waitForNumbers("951", 50);

  // The Group tab shows the grouped view in its own mode (peek): nothing to fetch yet.
  app.clearRequests();
  await page().click($("tab-group"));
  await page().selectOption('[aria-label="Group by: Column"]', "city");
  await page().click('[aria-label="Add + Group by"]');
  await page().click($("group-apply"));
  await waitForNumbers("1", 7);
  await page().click($("row-mode-tail"));
  await settle();
  assert.deepEqual(
    app.requests.map((r) => Object.keys(r)[0] + (r.mode ? ":" + r.mode : "")),
    ["apply_sql_builder", "get_preview_slice:tail"],
  );

  // Both views hold their tail: switching back and forth asks for nothing.
  app.clearRequests();
  await page().click($("view-filtered"));
  await waitForNumbers("951", 50);
  assert.equal(await page().getAttribute($("tab-filters"), "aria-pressed"), "true");
  await page().click($("view-grouped"));
  await waitForNumbers("1", 7);
  assert.equal(await page().getAttribute($("row-mode-tail"), "aria-pressed"), "true");
  await settle();
  assert.deepEqual(app.requests, []);

  // A mode not yet cached for the filtered view switches the processor back first, once.
  await page().click($("view-filtered"));
  await page().click($("row-mode-head"));
  await waitForNumbers("1", 50);
  await settle();
  assert.deepEqual(app.requests, [{ switch_preview: "filtered" }, { get_preview_slice: true, mode: "head", limit: 50 }]);
});

test("a header row typed quickly sends one request, for the last value", async () => {
  await load(people);
  app.clearRequests();
  const field = page().locator("#header-row");
  await field.fill("");
  await field.pressSequentially("12", { delay: 50 });
  await settle(700);
  assert.deepEqual(app.requests, [{ header_row: 12 }]);
  await page().waitForSelector('[role="status"][title]');
  assert.equal(await toast(), "Header row set to : 12");
  assert.deepEqual(await page().locator($("column-chip")).evaluateAll((c) => c.map((e) => e.textContent)), ["12", "n12", "c5"]);
});

test("saving the view writes <stem>_flt beside the file and names it", async () => {
  await load(people);
  app.clearRequests();
  await page().selectOption($("save-type"), "tsv");
  await page().click($("save-view"));
  await waitUntil(() => app.replies.length === 1, 10000, "the save reply");
  assert.deepEqual(app.requests, [{ save_current_file: people, new_file_name: "people_flt.tsv", preview_view: "filtered" }]);
  assert.ok(existsSync(path.join(folder, "people_flt.tsv")));
  await page().waitForFunction(() => document.querySelector('[role="status"][title]')?.textContent === "File saved as: people_flt.tsv");

  await page().click($("view-in-folder"));
  await waitUntil(() => app.shellOpenCalls.length > 0, 5000, "the folder opened");
  assert.deepEqual(app.shellOpenCalls, [folder]);
});

test("reset empties the page and the processor", async () => {
  await load(people);
  app.clearRequests();
  await page().click($("reset-all"));
  await page().waitForFunction(() => document.querySelector('[data-testid="file-chip"]')?.textContent === "Select File");
  assert.deepEqual(app.requests, [{ reset_master: true }]);
  assert.equal(
    await page().textContent($("column-list")),
    "Drop a CSV / Excel file here, or click the file name above",
  );
  assert.equal(await page().locator($("preview-row")).evaluateAll((r) => r.length), 0);
  assert.equal(await page().textContent($("preview-counts")), "Columns:  | Rows:  | 100%");
  assert.equal(await page().$(`${$("view-in-folder")}`), null);
});

test("zoom by Control with + and - and by Control with the wheel over the preview", async () => {
  await load(people);
  const counts = () => page().textContent($("preview-counts"));
  await page().keyboard.press("Control+=");
  await page().keyboard.press("Control+=");
  assert.equal(await counts(), "Columns: 3 | Rows: 1000 | 120%");
  await page().keyboard.press("Control+-");
  assert.equal(await counts(), "Columns: 3 | Rows: 1000 | 110%");
  const box = await page().locator($("preview-scroll")).boundingBox();
  await page().mouse.move(box.x + 50, box.y + 50);
  await page().keyboard.down("Control");
  const prevented = page().evaluate(
    () => new Promise((resolve) => window.addEventListener("wheel", (e) => resolve(e.defaultPrevented), { once: true })),
  );
  await page().mouse.wheel(0, 100);
  await page().keyboard.up("Control");
  assert.equal(await prevented, true, "the web view's own zoom is prevented");
  assert.equal(await counts(), "Columns: 3 | Rows: 1000 | 100%");
});
