// The Group tab and project files in Chromium against the real processor:
// a pivot with its multi-level header, the totals, a group set, and a project
// saved beside its source and reopened by the system's open event, by the
// pending slot at start and by a drop.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { $, quiet as quietIn, startApp, waitUntil } from "./harness.mjs";

// A title line above the header, so the project carries a header row.
const SALES = "Quarterly report,,,\nStore,Region,Year,Sales\nS1,East,2023,10\nS1,East,2024,20\nS1,West,2023,5\nS2,West,2024,7\nS2,East,2023,3\n";
const PLAIN = "Store,Region,Year,Sales\nS1,East,2023,1\nS2,West,2024,2\n";

const VALUE_COLUMNS = ["East | 2023", "East | 2024", "West | 2023", "West | 2024"].flatMap((k) => [`${k} Sales Sum`, `${k} Sales Count`]);
const REPLAY = ["open_tvl", "header_row", "adding_new_column_one", "selected_columns", "apply_filter_set", "apply_sql_builder"];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const keysOf = (requests) => requests.map((r) => Object.keys(r)[0]);

let app;
let dir;
let sales;
let plain;

// ---- helpers over the page ----

const q = (sel) => app.page.locator(sel);
const byLabel = (label) => app.page.getByLabel(label, { exact: true });
const pick = (label, value) => byLabel(label).selectOption(value);

/** Waits until a request with this first member has its reply, and returns it. */
async function answered(key, from = 0) {
  let found = -1;
  await waitUntil(
    () => {
      found = app.requests.findIndex((r, i) => i >= from && r && typeof r === "object" && key in r);
      return found >= 0 && app.replies.length > found;
    },
    10000,
    `a reply to ${key}`,
  );
  return { request: app.requests[found], reply: app.replies[found], index: found };
}

const quiet = () => quietIn(app);

const headerRows = () =>
  q('[data-testid="preview-table"] thead tr').evaluateAll((rows) =>
    rows.map((r) => Array.from(r.cells, (c) => [c.textContent, c.colSpan, c.rowSpan])),
  );

const optionTexts = (label) => byLabel(label).locator("option").evaluateAll((os) => os.map((o) => o.text));

async function groupedShown() {
  await waitUntil(async () => (await headerRows()).length === 3, 10000, "the pivot header");
}

before(async () => {
  app = await startApp({ store: { settings: { language: "en" } } });
  dir = path.join(app.tmp, "files");
  mkdirSync(dir, { recursive: true });
  sales = path.join(dir, "sales.csv");
  plain = path.join(dir, "plain.csv");
  writeFileSync(sales, SALES);
  writeFileSync(plain, PLAIN);
});
after(async () => {
  await app?.close();
});

test("a dropped data file loads; header row, a new column, a selection and a filter are prepared", async () => {
  await app.drop([sales]);
  await answered("master_file");
  await q("#header-row").fill("1");
  assert.deepEqual((await answered("header_row")).reply.columns, ["Store", "Region", "Year", "Sales"]);
  await quiet();

  await q('[data-testid="selection-panel"] button:has-text("New Column")').click();
  await q("#nc-name").fill("Channel");
  await q($("nc-constant")).fill("web");
  await q('[data-testid="new-column-panel"] button:has-text("Add Column")').click();
  assert.equal((await answered("adding_new_column_one")).reply.status, "ok");
  await quiet();

  for (const c of ["Store", "Region", "Year", "Sales"]) await q(`[data-testid="column-chip"][title="${c}"]`).click();
  const before = app.requests.length;
  await q('[data-testid="selection-panel"] button:has-text("Apply")').click();
  assert.deepEqual((await answered("selected_columns", before)).request.selected_columns, ["Channel", "Store", "Region", "Year", "Sales"]);
  await quiet();

  await q("#filter-column").selectOption("Region");
  await answered("column_info_curr");
  await quiet();
  await q("#filter-name").selectOption("is in");
  await q($("filter-value")).fill("East, West");
  await q('[data-testid="filter-form"] button:has-text("Add")').click();
  await q($("filters-apply")).click();
  assert.equal((await answered("apply_filter_set")).reply.status, "ok");
  await quiet();
});

test("a pivot of Region and Year with two results and the total column shows its multi-level header", async () => {
  await q($("tab-group")).click();
  await pick("Group by: Column", "Store");
  await byLabel("Add + Group by").click();
  for (const c of ["Region", "Year"]) {
    await pick("Pivot column", c);
    await byLabel("Add + Pivot column").click();
  }
  await pick("Sort: Region", "ASC");
  for (const agg of ["Sum", "Count"]) {
    await pick("Result: Aggregation", agg);
    await pick("Result: Column", "Sales");
    await byLabel("Add + Result").click();
  }
  assert.equal(await q('[data-testid="result-list"] li').count(), 2);

  const from = app.requests.length;
  await q($("group-apply")).click();
  const { request, reply } = await answered("apply_sql_builder", from);
  assert.equal(reply.status, "ok");
  const ids = request.result_cols.map((r) => r.id);
  assert.equal(
    JSON.stringify(request),
    JSON.stringify({
      apply_sql_builder: true,
      group_by: ["Store"],
      result_cols: [
        { id: ids[0], agg: "Sum", column: "Sales", name: "Sales Sum" },
        { id: ids[1], agg: "Count", column: "Sales", name: "Sales Count" },
      ],
      conditions: [],
      having: [],
      order_by: [],
      total_column: false,
      total_row: false,
      pivot_columns: ["Region", "Year"],
      pivot_sorts: [
        { column: "Region", direction: "ASC" },
        { column: "Year", direction: "None" },
      ],
    }),
  );
  assert.deepEqual(reply.data_preview.columns, ["Store", ...VALUE_COLUMNS]);

  // In the grouped view a total checkbox applies at once.
  const at = app.requests.length;
  await byLabel("Total column").check();
  const total = await answered("apply_sql_builder", at);
  assert.equal(total.request.total_column, true);
  assert.deepEqual(total.reply.data_preview.columns, ["Store", ...VALUE_COLUMNS, "Total"]);
  await quiet();
  await groupedShown();
  assert.deepEqual(await headerRows(), [
    [["#", 1, 3], ["Store", 1, 3], ["East", 4, 1], ["West", 4, 1], ["Total", 1, 3]],
    [["2023", 2, 1], ["2024", 2, 1], ["2023", 2, 1], ["2024", 2, 1]],
    Array.from({ length: 4 }, () => [["Sales Sum", 1, 1], ["Sales Count", 1, 1]]).flat(),
  ]);

  // Ordering offers the pivot value columns, not the result names the pivot
  // renamed, nor the total added after it; having also takes a result's name
  // (summed over its value columns). What is offered, the processor takes.
  const having = await optionTexts("Having: Column");
  const order = await optionTexts("Order by: Column");
  assert.deepEqual(order, ["None", "Store", ...VALUE_COLUMNS]);
  assert.deepEqual(having, ["Column", "Store", "Sales Sum", "Sales Count", ...VALUE_COLUMNS]);
  await pick("Having: Column", { label: "Sales Sum" });
  await byLabel("Having: Value").fill("0");
  await byLabel("Add + Having").click();
  await pick("Order by: Column", { label: VALUE_COLUMNS[0] });
  await pick("Order by: Direction", "DESC");
  await byLabel("Add + Order by").click();
  const ordered = app.requests.length;
  await q('[data-testid="group-apply"]').click();
  const again = await answered("apply_sql_builder", ordered);
  assert.equal(again.reply.status, "ok", again.reply.message);
  assert.deepEqual(again.request.order_by.map((o) => o.column), [VALUE_COLUMNS[0]]);
  await quiet();

  // The builder goes back to what the later steps expect.
  for (const list of ["having-list", "order-list"]) await q(`[data-testid="${list}"] li`).first().locator('[aria-label="Delete"]').click();
  assert.equal(await q('[data-testid="order-list"] li').count(), 0);
});

test("a group set is saved under its name in the groups folder", async () => {
  await q($("group-save")).click();
  await byLabel("Groupset Name:").fill("by_store");
  const from = app.requests.length;
  await q($("group-save")).click();
  const { reply } = await answered("save_group_set", from);
  assert.equal(reply.status, "ok");
  const file = path.join(app.dataDir, "Tavlin", "groups", "by_store.json");
  assert.equal(reply.file_path, file);
  const saved = JSON.parse(readFileSync(file, "utf8"));
  assert.deepEqual(Object.keys(saved), [
    "group_by", "result_cols", "conditions", "having", "order_by", "total_column", "total_row",
    "pivot_columns", "pivot_sorts", "new_cols", "header_row",
  ]);
  assert.deepEqual(saved.new_cols, [{ column: "Channel", value: "web" }]);
  assert.equal(saved.header_row, 1);
  await waitUntil(async () => (await q($("group-save-panel")).count()) === 0, 5000, "the panel to close");
  assert.match(await app.page.getByRole("status").filter({ hasText: "Group settings saved as" }).textContent(), /^Group settings saved as by_store\.json !?$/);
});

let project;

test("a project saved with an empty name lands beside its source as <stem>_flt.tvl", async () => {
  await q($("save-type")).selectOption("tvl");
  await q($("save-name")).fill("");
  const from = app.requests.length;
  await q($("save-view")).click();
  const { request, reply } = await answered("save_tvl", from);
  project = path.join(dir, "sales_flt.tvl");
  assert.equal(request.save_tvl, project);
  assert.deepEqual(request.source_info, { original_file_name: "sales.csv", original_file_type: "csv" });
  assert.deepEqual(Object.keys(request.settings), [
    "header_row", "sel_cols", "filter_sets", "new_cols", "group_by", "result_cols", "conditions", "having",
    "order_by", "total_column", "total_row", "pivot_columns", "pivot_sorts",
  ]);
  assert.deepEqual(request.settings.sel_cols, ["Channel", "Store", "Region", "Year", "Sales"]);
  assert.equal(reply.saved_path, project);
  assert.ok(existsSync(project));
});

test("toggling the total row sends nothing in the filtered view and re-applies at once in the grouped view", async () => {
  // A new file keeps the group settings and shows its filtered view under the Group tab.
  const loadFrom = app.requests.length;
  await app.drop([plain]);
  await answered("master_file", loadFrom);
  await quiet();
  assert.equal(await q($("tab-group")).getAttribute("aria-pressed"), "true");
  const from = app.requests.length;
  await byLabel("Total row").check();
  await sleep(300);
  assert.deepEqual(app.requests.slice(from), []);

  await q($("group-apply")).click();
  const applied = await answered("apply_sql_builder", from);
  assert.equal(applied.request.total_row, true);
  await quiet();
  const at = app.requests.length;
  await byLabel("Total row").uncheck();
  const again = await answered("apply_sql_builder", at);
  assert.equal(again.request.total_row, false);
  await quiet();
});

async function expectReplay(from) {
  const grouping = await answered("apply_sql_builder", from);
  await quiet();
  assert.deepEqual(keysOf(app.requests.slice(from)).filter((k) => k !== "switch_preview" && k !== "get_preview_slice"), REPLAY);
  const [open, header, recipe, selection, filters] = app.requests.slice(from);
  assert.deepEqual(open, { open_tvl: project });
  assert.deepEqual(header, { header_row: 1 });
  assert.equal(recipe.adding_new_column_one, "Channel");
  assert.deepEqual(selection.selected_columns, ["Channel", "Store", "Region", "Year", "Sales"]);
  assert.deepEqual(filters.apply_filter_set.map((f) => [f.column, f.name, f.value]), [["Region", "is in", "East, West"]]);
  assert.ok(app.replies.slice(from).every((r) => r.status === "ok"));
  assert.equal(grouping.reply.status, "ok");
  assert.equal(grouping.request.total_column, true);
  assert.deepEqual(grouping.request.pivot_sorts, [
    { column: "Region", direction: "ASC" },
    { column: "Year", direction: "None" },
  ]);
  // The Group tab shows the restored builder and the grouped view.
  assert.equal(await q($("tab-group")).getAttribute("aria-pressed"), "true");
  await groupedShown();
  assert.deepEqual(
    await q('[data-testid="group-by-list"] li').allTextContents(),
    ["1Store"],
  );
  assert.equal(await byLabel("Sort: Region").inputValue(), "ASC");
  assert.equal(await byLabel("Total column").isChecked(), true);
}

test("a project opened by the system's open event replays its settings in order and empties the slot", async () => {
  app.clearRequests();
  const commandsBefore = app.commands.length;
  app.setPendingTvl(project);
  await app.emit("open-tvl-file", project);
  await expectReplay(0);
  const later = app.commands.slice(commandsBefore).map((c) => c.cmd);
  assert.ok(later.includes("take_pending_tvl"));
  // A path that is not a project does nothing.
  const from = app.requests.length;
  await app.emit("open-tvl-file", sales);
  await sleep(300);
  assert.deepEqual(app.requests.slice(from), []);
});

test("a project waiting in the pending slot opens once when the page starts", async () => {
  app.setPendingTvl(project);
  app.clearRequests();
  await app.goto("/");
  await expectReplay(0);
  const takes = app.commands.filter((c) => c.cmd === "take_pending_tvl");
  assert.ok(takes.length >= 1);
  // No message follows the replayed grouping.
  assert.equal(await app.page.getByRole("status").filter({ hasText: "Grouping applied" }).count(), 0);
});

test("a drop of several files opens only the first, a project", async () => {
  app.clearRequests();
  await app.drop([project, plain, sales]);
  await expectReplay(0);
  assert.ok(!app.requests.some((r) => "master_file" in r));
  assert.deepEqual(app.pageErrors, []);
});
