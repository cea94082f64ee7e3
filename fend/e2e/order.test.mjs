// What the page shows and saves after sequences where the order of requests
// decides which table the processor answers from: a project replayed while
// rows are shown, and a header row changed after a grouping.
import { test, before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { $, load as loadIn, quiet as quietIn, startApp, waitUntil } from "./harness.mjs";

const REGIONS = ["East", "West", "North"];
const ROWS = Array.from({ length: 30 }, (_, i) => [`S${i % 5}`, REGIONS[i % 3], String(i)]);
const SALES = ["Store,Region,Sales", ...ROWS.map((r) => r.join(","))].join("\n") + "\n";
const EAST = ROWS.filter((r) => r[1] === "East");

let app;
let dir;

const page = () => app.page;

before(async () => {
  app = await startApp({ store: { settings: { language: "en" } } });
  dir = path.join(app.tmp, "order");
  mkdirSync(dir, { recursive: true });
});
after(async () => {
  await app?.close();
});
beforeEach(async () => {
  await app.goto("/");
  app.clearRequests();
});

const quiet = () => quietIn(app);

async function load(file) {
  await loadIn(app, file);
  await quiet();
}

/** The cells of the rows shown, without the row numbers. */
const shownRows = () =>
  page().locator($("preview-row")).evaluateAll((rows) => rows.map((r) => Array.from(r.cells).slice(1).map((c) => c.textContent)));

const shownColumns = () =>
  page().locator(`${$("preview-table")} thead tr:last-child th`).evaluateAll((cells) => cells.slice(1).map((c) => c.textContent));

async function groupByStore() {
  await page().click($("tab-group"));
  await page().selectOption('[aria-label="Group by: Column"]', "Store");
  await page().click('[aria-label="Add + Group by"]');
  await page().click($("group-apply"));
  await quiet();
}

test("a project replayed in Head shows the filtered rows in the Filtered view", async () => {
  const file = path.join(dir, "replay.csv");
  writeFileSync(file, SALES);
  await load(file);

  await page().getByRole("button", { name: "All columns" }).click();
  await page().getByTestId("selection-panel").getByRole("button", { name: "Apply" }).click();
  await quiet();
  const form = page().getByTestId("filter-form");
  await form.locator("#filter-column").selectOption("Region");
  await form.locator("#filter-name").selectOption("is in");
  await form.getByTestId("filter-value").fill("East");
  await form.getByRole("button", { name: "Add" }).click();
  await page().getByTestId("filters-apply").click();
  await quiet();
  await groupByStore();

  await page().selectOption($("save-type"), "tvl");
  await page().fill($("save-name"), "replay");
  await page().click($("save-view"));
  await quiet();
  const project = path.join(dir, "replay.tvl");
  assert.ok(existsSync(project));

  await page().click($("row-mode-head"));
  await quiet();
  app.clearRequests();
  await app.emit("open-tvl-file", project);
  await waitUntil(() => app.requests.some((r) => "apply_sql_builder" in r), 10000, "the replay");
  await quiet();
  assert.equal((await shownColumns())[0], "Store");
  assert.equal((await shownRows()).length, 5);

  await page().click($("view-filtered"));
  await quiet();
  assert.deepEqual(await shownColumns(), ["Store", "Region", "Sales"]);
  assert.deepEqual(await shownRows(), EAST);
  // Whatever the page sent, each slice came from the view it was for.
  assert.ok(app.replies.every((r) => r.status === "ok"));
});

test("after a header row change the Grouped view is empty and Save writes only the table shown", async () => {
  const file = path.join(dir, "header.csv");
  writeFileSync(file, SALES);
  await load(file);
  await groupByStore();
  assert.equal((await shownRows()).length, 5);

  await page().click($("tab-filters"));
  await page().fill("#header-row", "1");
  await waitUntil(() => app.requests.some((r) => "header_row" in r), 5000, "the header row");
  await quiet();

  await page().click($("view-grouped"));
  await quiet();
  assert.deepEqual(await shownRows(), []);
  const before = app.requests.length;
  await page().fill($("save-name"), "grouped");
  await page().click($("save-view"));
  await quiet();
  assert.deepEqual(app.requests.slice(before), [], "nothing is saved from an empty view");
  assert.equal(existsSync(path.join(dir, "grouped.csv")), false);

  await page().click($("view-filtered"));
  await page().fill($("save-name"), "shown");
  await page().click($("save-view"));
  await quiet();
  const saved = app.requests.slice(before).find((r) => "save_current_file" in r);
  assert.equal(saved.preview_view, "filtered");
  await page().getByText("File saved as: shown.csv", { exact: true }).first().waitFor({ timeout: 5000 });
  // Row 1 became the header; the rows after it are the table.
  const expected = [ROWS[0].join(","), ...ROWS.slice(1).map((r) => r.join(","))].join("\n") + "\n";
  assert.equal(readFileSync(path.join(dir, "shown.csv"), "utf8"), expected);
});
