// The Saved tab in Chromium against the real processor: listing, search,
// order, rename, delete, replays onto the loaded file, quick apply and the
// quick-mode window.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { startApp, waitUntil } from "./harness.mjs";

const CSV = "Region,Year,Amount,Name\nNorth,2023,10,a\nSouth,2023,20,b\nNorth,2024,30,c\nEast,2024,40,d\nSouth,2024,50,e\n";

const filterSet = (value) => ({
  header_row: 0,
  sheet_name: null,
  sel_cols: ["Region", "Amount", "K"],
  filter_sets: [{ id: "f1", column: "Region", name: "is in", value, sort: "None" }],
  new_cols: [{ column: "K", value: "x" }],
});
const groupSet = {
  group_by: ["Region"],
  result_cols: [{ id: "r1", agg: "Sum", column: "Amount", name: "Total" }],
  conditions: [],
  having: [],
  order_by: [{ id: "o1", column: "Total", direction: "DESC" }],
  total_column: false,
  total_row: false,
  new_cols: [],
};

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const keysOf = (requests) => requests.map((r) => Object.keys(r)[0]);

// ---- the page's own controls ----

async function loadFile(app, file) {
  app.queueDialog(file);
  await app.page.click('[data-testid="file-chip"]');
  await waitUntil(() => app.requests.some((r) => r.master_file === file) && app.replies.length === app.requests.length, 10000, "the load");
}

const toolTab = (app, tab) => app.page.locator(`[data-testid="tab-${tab}"]`);
const toast = (app) => app.page.getByRole("status");
const savedTab = (app) => app.page.locator('[data-tab="saved"]');
const savedList = (app) => app.page.locator('ul[aria-label="Saved sets"]');
const entryHead = (app, name) => savedList(app).locator("li").filter({ has: app.page.getByTitle(name, { exact: true }) }).first();
const listedNames = (app) =>
  savedList(app).locator("li > div:first-child > span[title]").evaluateAll((spans) => spans.map((s) => s.textContent));

/** Back to the Saved tab (its lists load again), then a clean request log. */
async function reopenSaved(app) {
  const before = app.requests.length;
  await toolTab(app, "saved").click();
  await settled(app, before + 2);
  app.clearRequests();
}

async function settled(app, count) {
  await waitUntil(() => app.requests.length >= count && app.replies.length === app.requests.length, 10000, `${count} requests`);
}

// ---- one page with a file loaded ----

let app;
let dir;
let F;
let G;

before(async () => {
  app = await startApp({ store: { settings: { language: "en" } } });
  dir = path.join(app.tmp, "files");
  mkdirSync(dir, { recursive: true });
  writeFileSync(path.join(dir, "sales.csv"), CSV);
  F = path.join(app.dataDir, "Tavlin", "filters");
  G = path.join(app.dataDir, "Tavlin", "groups");
  mkdirSync(F, { recursive: true });
  mkdirSync(G, { recursive: true });
  // Written a second apart so their creation times differ.
  writeFileSync(path.join(G, "by_region.json"), JSON.stringify(groupSet, null, 2));
  writeFileSync(path.join(F, "south.json"), JSON.stringify(filterSet("South"), null, 2));
  await sleep(1100);
  writeFileSync(path.join(F, "north.json"), JSON.stringify(filterSet("North"), null, 2));
  await loadFile(app, path.join(dir, "sales.csv"));
});
after(async () => {
  await app?.close();
});

test("the Saved tab lists the sets newest first; search and the order button", async () => {
  app.clearRequests();
  await toolTab(app, "saved").click();
  await settled(app, 2);
  assert.deepEqual(app.requests, [{ saved_file_list: "file_list" }, { saved_group_list: "file_list" }]);
  assert.deepEqual(await listedNames(app), ["north", "south", "Group: by_region"]);

  const search = savedTab(app).getByPlaceholder("Search", { exact: true });
  await search.fill("json");
  assert.equal((await listedNames(app)).length, 3);
  await search.fill("NOR");
  assert.deepEqual(await listedNames(app), ["north"]);
  await search.fill("");

  // Newest -> Filter -> Group -> Original
  const sort = app.page.getByTitle("Sort: Created newest first");
  await sort.click();
  assert.deepEqual(await listedNames(app), ["north", "south", "Group: by_region"]);
  await app.page.getByTitle("Sort: Filter files first").click();
  assert.deepEqual(await listedNames(app), ["Group: by_region", "north", "south"]);
  await app.page.getByTitle("Sort: Group files first").click();
  await savedTab(app).getByText("Original", { exact: true }).waitFor();
  assert.deepEqual(await listedNames(app), ["north", "south", "Group: by_region"]);
  assert.deepEqual(app.requests.length, 2, "ordering and searching send nothing");

  // The folder buttons open the set folders, never a set file.
  await savedTab(app).getByTitle("Filters Folder").click();
  await savedTab(app).getByTitle("Group Folder").click();
  await waitUntil(() => app.shellOpenCalls.length === 2, 5000, "two folders opened");
  assert.deepEqual(app.shellOpenCalls, [F, G]);
});

test("rename: once, then Escape and a click elsewhere send nothing, then an existing name fails and a click elsewhere cancels", async () => {
  app.clearRequests();
  const field = app.page.getByLabel("New name", { exact: true });
  await entryHead(app, path.join(F, "north.json")).getByTitle("Rename Filter").click();
  assert.equal(await field.inputValue(), "north");
  await field.fill("east");
  await field.press("Enter");
  await settled(app, 2);
  assert.deepEqual(app.requests, [
    { rename_filter_file: path.join(F, "north.json"), new_file_name: "east" },
    { saved_file_list: "file_list" },
  ]);
  assert.ok(existsSync(path.join(F, "east.json")));
  await toast(app).filter({ hasText: "renamed successfully" }).waitFor();
  await field.waitFor({ state: "detached" });

  app.clearRequests();
  await entryHead(app, path.join(F, "east.json")).getByTitle("Rename Filter").click();
  await field.fill("west");
  await field.press("Escape");
  await field.waitFor({ state: "detached" });
  await savedTab(app).getByPlaceholder("Search", { exact: true }).click();
  await sleep(200);
  assert.deepEqual(app.requests, []);

  await entryHead(app, path.join(F, "east.json")).getByTitle("Rename Filter").click();
  await field.fill("south");
  await field.press("Enter");
  await settled(app, 1);
  assert.deepEqual(app.requests, [{ rename_filter_file: path.join(F, "east.json"), new_file_name: "south" }]);
  await toast(app).filter({ hasText: "A filter with that name already exists" }).waitFor();
  assert.equal(await field.inputValue(), "south", "the field stays open");
  await field.press("Escape");
  await field.waitFor({ state: "detached" });

  // Refused after a click elsewhere: the field stays open once, and the next
  // click elsewhere cancels it instead of sending the name again.
  app.clearRequests();
  const search = savedTab(app).getByPlaceholder("Search", { exact: true });
  await entryHead(app, path.join(F, "east.json")).getByTitle("Rename Filter").click();
  await field.fill("south");
  await search.click();
  await settled(app, 1);
  await toast(app).filter({ hasText: "A filter with that name already exists" }).waitFor();
  assert.equal(await field.inputValue(), "south", "the field stays open");
  await search.click();
  await field.waitFor({ state: "detached" });
  await sleep(200);
  assert.deepEqual(app.requests, [{ rename_filter_file: path.join(F, "east.json"), new_file_name: "south" }]);
});

test("editing a filter set replays it on the loaded file", async () => {
  app.clearRequests();
  await entryHead(app, path.join(F, "east.json")).getByTitle("Edit filter").click();
  await waitUntil(() => app.requests.some((r) => "apply_filter_set" in r) && app.replies.length === app.requests.length, 10000, "the replay");
  await sleep(200);
  // The filter form asks for its column's information on its own; that may interleave.
  const replay = app.requests.filter((r) => !("column_info_curr" in r));
  const [header, recipe, selection, filters] = replay;
  assert.deepEqual(keysOf(replay), ["header_row", "adding_new_column_one", "selected_columns", "apply_filter_set"]);
  assert.deepEqual(header, { header_row: 0 });
  assert.equal(recipe.adding_new_column_one, "K");
  assert.equal(recipe.new_column_value, "x");
  assert.deepEqual(selection, { selected_columns: ["Region", "Amount", "K"] });
  assert.deepEqual(filters, { apply_filter_set: filterSet("North").filter_sets });
  const last = app.replies.find((r, i) => "apply_filter_set" in app.requests[i]);
  assert.equal(last.status, "ok");
  assert.deepEqual(last.stats, [2, 3], "the North rows with the three columns");
});

test("editing a group set groups the loaded file", async () => {
  await reopenSaved(app);
  await entryHead(app, path.join(G, "by_region.json")).getByTitle("Edit Group").click();
  await waitUntil(() => app.requests.some((r) => "apply_sql_builder" in r) && app.replies.length === app.requests.length, 10000, "the grouping");
  assert.deepEqual(app.requests, [
    {
      apply_sql_builder: true,
      group_by: ["Region"],
      result_cols: groupSet.result_cols,
      conditions: [],
      having: [],
      order_by: groupSet.order_by,
      total_column: false,
      total_row: false,
    },
  ]);
  assert.deepEqual(app.replies[0].data_preview.rows, [
    { Region: "South", Total: 70 },
    { Region: "North", Total: 40 },
    { Region: "East", Total: 40 },
  ]);
  await toast(app).filter({ hasText: "Group applied" }).waitFor();
});

test("quick apply writes <stem>_flt.<type> beside the file", async () => {
  await reopenSaved(app);
  await app.page.getByLabel("Set to apply").selectOption(path.join(F, "south.json"));
  await app.page.locator('[data-tab="saved"]').getByLabel("File type").selectOption("tsv");
  await app.page.locator('[data-tab="saved"] button', { hasText: "Save" }).click();
  await settled(app, 2);
  assert.deepEqual(app.requests, [
    { quick_filter_apply_save: path.join(F, "south.json"), new_file_name: "sales_flt.tsv", saving_folder: path.join(dir, "sales.csv") },
    // The processor reloaded the file: the page reads the filtered view again.
    { switch_preview: "filtered" },
  ]);
  const out = path.join(dir, "sales_flt.tsv");
  assert.equal(app.replies[0].saved_path, out);
  assert.equal(readFileSync(out, "utf8").trim().split("\n").length, 3, "a header and the two South rows");
  await toast(app).filter({ hasText: "File saved as: sales_flt.tsv" }).waitFor();
});

test("quick apply of a set whose new column's condition deletes rows keeps every row and names the column", async () => {
  const set = {
    header_row: 0,
    sel_cols: [],
    filter_sets: [],
    new_cols: [
      { column: "flag", value: "None", filter_terms: { from_col: "Region", filter_name: "delete duplicates", filter_value: "", true_value: "Y", false_value: "N" } },
    ],
  };
  writeFileSync(path.join(F, "dups.json"), JSON.stringify(set, null, 2));
  // Away and back, so that the list holds the new set.
  await toolTab(app, "filters").click();
  await reopenSaved(app);
  await app.page.getByLabel("Set to apply").selectOption(path.join(F, "dups.json"));
  const name = savedTab(app).getByPlaceholder("Optional: new name", { exact: true });
  await name.fill("dups");
  await savedTab(app).getByLabel("File type").selectOption("csv");
  await app.page.locator('[data-tab="saved"] button', { hasText: "Save" }).click();
  await settled(app, 2);
  assert.deepEqual(app.requests, [
    { quick_filter_apply_save: path.join(F, "dups.json"), new_file_name: "dups.csv", saving_folder: path.join(dir, "sales.csv") },
    { switch_preview: "filtered" },
  ]);
  assert.equal(readFileSync(path.join(dir, "dups.csv"), "utf8"), CSV, "every row, and no column made");
  await toast(app).filter({ hasText: "File saved as: dups.csv (New column skipped, its condition deletes rows: flag)" }).waitFor();
  await name.fill("");
});

test("delete removes the set and reloads the list", async () => {
  app.clearRequests();
  await entryHead(app, path.join(F, "east.json")).getByTitle(path.join(F, "east.json")).click();
  await entryHead(app, path.join(F, "east.json")).getByTitle("Delete").click();
  await settled(app, 2);
  assert.deepEqual(app.requests, [{ delete_filter_file: path.join(F, "east.json") }, { saved_file_list: "file_list" }]);
  assert.ok(!existsSync(path.join(F, "east.json")));
  await toast(app).filter({ hasText: "Deleted successfully" }).waitFor();
  assert.ok(!(await listedNames(app)).includes("east"));
  assert.deepEqual(app.pageErrors, []);
});

test("a filter set replayed on a file without its columns is refused by step; the columns stay and All columns applies", async () => {
  const other = path.join(dir, "other.csv");
  writeFileSync(other, "City,Count\nOslo,1\nRome,2\n");
  await loadFile(app, other);
  await toolTab(app, "filters").click();
  await reopenSaved(app);
  await entryHead(app, path.join(F, "south.json")).getByTitle("Edit filter").click();
  await waitUntil(() => app.requests.some((r) => "selected_columns" in r) && app.replies.length === app.requests.length, 10000, "the replay");
  await toast(app).filter({ hasText: "Selected columns: Columns does not match!" }).waitFor();
  await sleep(300);
  // The filter form asks for its column's information on its own.
  const replay = app.requests.filter((r) => !("column_info_curr" in r || "column_info_orig" in r));
  assert.deepEqual(keysOf(replay), ["header_row", "adding_new_column_one", "selected_columns"], "nothing after the refused selection");
  assert.deepEqual(replay[2], { selected_columns: ["Region", "Amount", "K"] });
  const chips = () => app.page.getByTestId("column-chip").evaluateAll((cs) => cs.map((c) => c.textContent));
  assert.deepEqual(await chips(), ["City", "Count", "K"]);

  app.clearRequests();
  const tab = app.page.getByTestId("filters-tab");
  await tab.getByRole("button", { name: "All columns" }).click();
  await tab.getByTestId("selection-panel").getByRole("button", { name: "Apply" }).click();
  await waitUntil(() => app.requests.some((r) => "selected_columns" in r) && app.replies.length === app.requests.length, 10000, "the selection");
  const i = app.requests.findIndex((r) => "selected_columns" in r);
  assert.deepEqual(app.requests[i], { selected_columns: ["City", "Count", "K"] });
  assert.deepEqual(app.replies[i].stats, [2, 3]);
  assert.equal(await app.page.textContent('[data-testid="preview-counts"]'), "Columns: 3 | Rows: 2 | 100%");
});

test("a quick apply of a group set while a grouping shows: the Filtered view's rows agree with its counts, the Grouped view is empty", async () => {
  await loadFile(app, path.join(dir, "sales.csv"));
  await toolTab(app, "filters").click();
  await reopenSaved(app);
  await entryHead(app, path.join(G, "by_region.json")).getByTitle("Edit Group").click();
  await toast(app).filter({ hasText: "Group applied" }).waitFor();
  await reopenSaved(app);
  await app.page.getByLabel("Set to apply").selectOption(path.join(G, "by_region.json"));
  await savedTab(app).getByLabel("File type").selectOption("csv");
  await app.page.locator('[data-tab="saved"] button', { hasText: "Save" }).click();
  await settled(app, 2);
  assert.deepEqual(app.requests, [
    { quick_filter_apply_save: path.join(G, "by_region.json"), new_file_name: "sales_flt.csv", saving_folder: path.join(dir, "sales.csv") },
    { switch_preview: "filtered" },
  ]);
  await toast(app).filter({ hasText: "File saved as: sales_flt.csv" }).waitFor();
  const counts = () => app.page.textContent('[data-testid="preview-counts"]');
  const rows = () => app.page.getByTestId("preview-row").count();
  const shownRows = (n) =>
    app.page.waitForFunction((n) => document.querySelectorAll('[data-testid="preview-row"]').length === n, n, { timeout: 10000 });
  assert.equal(await app.page.getAttribute('[data-testid="view-filtered"]', "aria-pressed"), "true");
  assert.equal(await counts(), "Columns: 4 | Rows: 5 | 100%");
  await app.page.click('[data-testid="row-mode-head"]');
  await shownRows(5);

  await app.page.click('[data-testid="view-grouped"]');
  await sleep(300);
  assert.equal(await rows(), 0, "no grouping left to show");
  await app.page.click('[data-testid="view-filtered"]');
  await shownRows(5);
  assert.deepEqual(app.pageErrors, []);
});

test("quick mode shrinks the window, and grows it while an entry is expanded", async () => {
  const quick = await startApp({ store: { settings: { language: "en" }, ui: { quick_mode: true } } });
  try {
    const g = path.join(quick.dataDir, "Tavlin", "groups");
    mkdirSync(g, { recursive: true });
    writeFileSync(path.join(g, "only.json"), JSON.stringify(groupSet, null, 2));
    const sizes = () => quick.windowCalls.filter((c) => c.cmd === "set_size").map((c) => [c.args.width, c.args.height]);
    // Sized, then centred.
    await waitUntil(() => quick.windowCalls.at(-1)?.cmd === "center" && sizes().length > 0, 10000, "the quick window");
    assert.deepEqual(sizes().at(-1), [620, 240]);
    assert.equal(quick.windowCalls.at(-2).cmd, "set_size");

    // The list was read before the set existed: open the tab again to see it.
    await toolTab(quick, "filters").click().catch(() => {});
    await toolTab(quick, "saved").click();
    const head = quick.page.getByTitle(path.join(g, "only.json"), { exact: true });
    await head.click();
    await waitUntil(() => sizes().at(-1)?.[1] === 560, 5000, "the expanded height");
    await head.click();
    await waitUntil(() => sizes().at(-1)?.[1] === 240, 5000, "the quick height again");

    // Quick mode off: the window goes back to the user's own size.
    await quick.page.getByTestId("settings-button").click();
    await quick.page.locator('input[name="quick_mode"]').uncheck();
    await waitUntil(() => quick.windowCalls.at(-1)?.cmd === "restore_size", 5000, "the window restored");
  } finally {
    await quick.close();
  }
});
