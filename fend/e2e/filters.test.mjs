// The Filters tab in Chromium against the real request runner: column order
// by dragging, the filter list, new columns, type conversion and filter sets.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startApp, listFiles, waitUntil } from "./harness.mjs";

const STEP = 10000;
const fixtures = mkdtempSync(path.join(tmpdir(), "tavlin-filters-"));
const peopleCsv = path.join(fixtures, "people.csv");
writeFileSync(
  peopleCsv,
  [
    "Name,City,Price,When",
    "Anna,Rome,10,2024-01-05",
    "Ben,Paris,25,2024-02-10",
    "Cara,Rome,7,2024-03-15",
    "Dan,Oslo,40,2024-01-20",
  ].join("\n") + "\n",
);

let app;
let page;
before(async () => {
  app = await startApp({ store: { settings: { language: "en" } } });
  page = app.page;
  await loadPeople();
});
after(async () => {
  await app?.close();
  rmSync(fixtures, { recursive: true, force: true });
});

const tab = () => page.getByTestId("filters-tab");
const chips = (testId) =>
  page.getByTestId(testId).locator("[data-chip]").evaluateAll((els) => els.map((e) => e.getAttribute("data-chip")));
const lastRequest = (key) => [...app.requests].reverse().find((r) => r && typeof r === "object" && key in r);
const requestsWith = (key) => app.requests.filter((r) => r && typeof r === "object" && key in r);

async function waitForRequest(key, count = 1) {
  await waitUntil(() => requestsWith(key).length >= count && app.replies.length >= app.requests.length, STEP, `request ${key}`);
}

/** Retries an async check until it passes or the step time is over. */
async function eventually(check) {
  const end = Date.now() + STEP;
  for (;;) {
    try {
      return await check();
    } catch (e) {
      if (Date.now() > end) throw e;
      await new Promise((r) => setTimeout(r, 50));
    }
  }
}

async function toast(text) {
  await page.getByText(text, { exact: true }).first().waitFor({ timeout: STEP });
}

async function previewText() {
  return page.getByTestId("preview-table").innerText();
}

async function loadPeople() {
  app.queueDialog(peopleCsv);
  await page.getByTestId("file-chip").click();
  await waitForRequest("master_file");
  assert.equal(app.replies.at(-1).status, "ok");
}

/** All columns, then Apply: the selection in table order, sent and shown. */
async function selectAll() {
  await tab().getByRole("button", { name: "All columns" }).click();
  const before = requestsWith("selected_columns").length;
  await tab().getByTestId("selection-panel").getByRole("button", { name: "Apply" }).click();
  await waitForRequest("selected_columns", before + 1);
}

async function dragChip(testId, from, to) {
  const src = await page.getByTestId(testId).locator(`[data-chip="${from}"]`).boundingBox();
  const dst = await page.getByTestId(testId).locator(`[data-chip="${to}"]`).boundingBox();
  const sx = src.x + src.width / 2;
  const sy = src.y + src.height / 2;
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  // Past the 4-pixel threshold first, then across to the target.
  await page.mouse.move(sx - 8, sy, { steps: 4 });
  await page.mouse.move(dst.x + dst.width / 4, dst.y + dst.height / 2, { steps: 12 });
  await page.mouse.up();
  // The drag library swallows clicks for 50 ms after a drop; no person clicks that fast.
  await new Promise((r) => setTimeout(r, 120));
}

test("a header row beyond the rows sends nothing, not even its prefix; leaving the field shows the header row", async () => {
  const field = tab().locator("#header-row");
  await field.fill("");
  await field.pressSequentially("19", { delay: 50 });
  assert.equal(await field.inputValue(), "19");
  await new Promise((r) => setTimeout(r, 600));
  assert.equal(requestsWith("header_row").length, 0);
  await field.blur();
  assert.equal(await field.inputValue(), "0");
});

test("selected chips dragged into a new order are sent in that order; a click removes one", async () => {
  await selectAll();
  assert.deepEqual(await chips("selected-chips"), ["Name", "City", "Price", "When"]);
  await dragChip("selected-chips", "When", "Name");
  await eventually(async () => assert.deepEqual(await chips("selected-chips"), ["When", "Name", "City", "Price"]));

  await page.getByTestId("selected-chips").locator('[data-chip="Price"]').click();
  await eventually(async () => assert.deepEqual(await chips("selected-chips"), ["When", "Name", "City"]));

  const before = requestsWith("selected_columns").length;
  await tab().getByTestId("selection-panel").getByRole("button", { name: "Apply" }).click();
  await waitForRequest("selected_columns", before + 1);
  assert.deepEqual(lastRequest("selected_columns"), { selected_columns: ["When", "Name", "City"] });
});

test("the same filter twice is refused with the marked message; Apply shows the rows kept", async () => {
  await selectAll();
  const form = tab().getByTestId("filter-form");
  await form.locator("#filter-column").selectOption("City");
  await waitUntil(() => lastRequest("column_info_curr")?.column_info_curr === "City", STEP, "City info");
  await form.getByTestId("column-info").getByText("object").waitFor({ timeout: STEP });

  for (let i = 0; i < 2; i++) {
    await form.locator("#filter-name").selectOption("is in");
    await form.getByTestId("filter-value").fill("Rome");
    await form.getByRole("button", { name: "Add" }).click();
  }
  await toast("Filter already exists for this column");
  // The same refusal again carries the repeat mark, so it shows anew.
  await form.locator("#filter-name").selectOption("is in");
  await form.getByTestId("filter-value").fill("Rome");
  await form.getByRole("button", { name: "Add" }).click();
  await toast("Filter already exists for this column!");

  const list = tab().getByTestId("filter-list");
  assert.equal(await list.locator("li").count(), 1);
  assert.match(await list.innerText(), /City\s*is in : \[Rome\]/);

  await tab().getByTestId("filters-apply").click();
  await waitForRequest("apply_filter_set");
  const sent = lastRequest("apply_filter_set").apply_filter_set;
  assert.equal(sent.length, 1);
  assert.deepEqual({ ...sent[0], id: undefined }, { id: undefined, column: "City", name: "is in", value: "Rome", sort: "None" });
  assert.match(sent[0].id, /^[0-9a-f-]{36}$/);
  await page.waitForFunction(() => !document.querySelector('[data-testid="preview-table"]')?.innerText.includes("Ben"), null, { timeout: STEP });
  const text = await previewText();
  assert.match(text, /Anna/);
  assert.match(text, /Cara/);
  assert.doesNotMatch(text, /Dan/);
});

async function openNewColumn(name) {
  if (!(await tab().getByTestId("new-column-panel").isVisible())) {
    await tab().getByRole("button", { name: "New Column" }).click();
  }
  await page.locator("#nc-name").fill(name);
}

async function addColumnAndWait(name) {
  const adds = requestsWith("adding_new_column_one").length;
  const selections = requestsWith("selected_columns").length;
  await tab().getByRole("button", { name: "Add Column" }).click();
  await waitForRequest("adding_new_column_one", adds + 1);
  await waitForRequest("selected_columns", selections + 1);
  const sel = lastRequest("selected_columns").selected_columns;
  assert.equal(sel.at(-1), name, "the new column is selected last");
  await page.waitForFunction((n) => document.querySelector('[data-testid="preview-table"]')?.innerText.includes(n), name, { timeout: STEP });
  return lastRequest("adding_new_column_one");
}

test("constant, concatenated and calculated columns are added, selected and shown", async () => {
  await selectAll();

  await openNewColumn("Tag");
  await page.getByTestId("nc-constant").fill("vip");
  const constant = await addColumnAndWait("Tag");
  assert.equal(constant.adding_new_column_one, "Tag");
  assert.equal(constant.new_column_value, "vip");
  assert.match(await previewText(), /vip/);
  assert.ok((await chips("selected-chips")).includes("Tag"));

  await openNewColumn("Both");
  await page.locator("#nc-from").selectOption("from_columns");
  const available = page.getByTestId("available-columns");
  await available.getByRole("button", { name: "Name", exact: true }).click();
  await available.getByRole("button", { name: "City", exact: true }).click();
  assert.deepEqual(await chips("concat-chips"), ["Name", "City"]);
  await dragChip("concat-chips", "City", "Name");
  await eventually(async () => assert.deepEqual(await chips("concat-chips"), ["City", "Name"]));
  await page.getByTestId("concat-chips").locator("input").first().fill("-");
  const concat = await addColumnAndWait("Both");
  assert.deepEqual(concat.filter_terms, {
    from_col: "from_columns",
    filter_name: "None",
    filter_value: "",
    true_value: "",
    false_value: "",
    populate_cols: ["City", "Name"],
    col_seperator: "-",
    from_cols_mode: "concat",
    calc_ops: ["+"],
  });
  assert.match(await previewText(), /Rome-Anna/);

  await openNewColumn("Later");
  await page.locator("#nc-from").selectOption("from_columns");
  const types = requestsWith("get_col_types").length;
  await tab().getByRole("button", { name: "Calculate" }).click();
  await waitForRequest("get_col_types", types + 1);
  await available.getByRole("button", { name: "When (Date)" }).click();
  await available.getByRole("button", { name: "# Index" }).click();
  const ops = await page.getByTestId("calc-chips").locator("select option").allInnerTexts();
  assert.deepEqual(ops, ["+", "-"], "only + and - next to a date column");
  const calc = await addColumnAndWait("Later");
  assert.deepEqual(calc.filter_terms.populate_cols, ["When", "__row_index__"]);
  assert.deepEqual(calc.filter_terms.calc_ops, ["+"]);
  assert.equal(calc.filter_terms.from_cols_mode, "calculate");
  // Row 1 of 2024-01-05 is one day later.
  assert.match(await previewText(), /2024-01-06/);
  assert.deepEqual((await chips("selected-chips")).slice(-3), ["Tag", "Both", "Later"]);
});

test("converting a column's type changes the info line", async () => {
  await selectAll();
  const form = tab().getByTestId("filter-form");
  await form.locator("#filter-column").selectOption("Price");
  const info = form.getByTestId("column-info");
  await info.getByText("float64").waitFor({ timeout: STEP });
  const before = requestsWith("convert_col_type").length;
  await info.getByTitle("Convert to Text").click();
  await waitForRequest("convert_col_type", before + 1);
  assert.deepEqual(lastRequest("convert_col_type"), { convert_col_type: "Price", target_type: "text" });
  await info.getByText("object").waitFor({ timeout: STEP });
  assert.match((await info.getByTitle("Convert to Text").getAttribute("class")) ?? "", /active/);
  await info.getByTitle("Revert to Original Type").click();
  await waitForRequest("convert_col_type", before + 2);
  await info.getByText("float64").waitFor({ timeout: STEP });
});

test("a saved filter set holds the list and the recipes in their stored forms", async () => {
  await selectAll();
  const form = tab().getByTestId("filter-form");
  await form.locator("#filter-column").selectOption("Price");
  await form.locator("#filter-name").selectOption("> greater than");
  await form.getByTestId("filter-value").fill("8");
  await form.locator("#filter-sort").selectOption("DSC");
  await form.getByRole("button", { name: "Add" }).click();

  await tab().getByTestId("filters-save").click();
  const panel = tab().getByTestId("filter-save-panel");
  await panel.locator("#filter-set-name").fill("  spring  ");
  await panel.getByRole("button", { name: "Save filters" }).click();
  await waitForRequest("save_filter_set");
  await page.getByText(/^Filters are saved :\s+spring\.json$/).first().waitFor({ timeout: STEP });

  const files = listFiles(app.dataDir).filter((f) => f.endsWith("/filters/spring.json"));
  assert.equal(files.length, 1, `saved set among ${listFiles(app.dataDir).join(", ")}`);
  const saved = JSON.parse(readFileSync(path.join(app.dataDir, files[0]), "utf8"));
  const list = lastRequest("save_filter_set").save_filter_set;
  assert.deepEqual(saved.filter_sets, list);
  assert.deepEqual(
    list.map(({ column, name, value, sort }) => ({ column, name, value, sort })),
    [
      { column: "City", name: "is in", value: "Rome", sort: "None" },
      { column: "Price", name: "> greater than", value: "8", sort: "DSC" },
    ],
  );
  assert.equal(saved.header_row, 0);
  assert.deepEqual(saved.new_cols, [
    { column: "Tag", value: "vip" },
    {
      column: "Both",
      value: "None",
      filter_terms: {
        from_col: "from_columns",
        filter_name: "",
        filter_value: "",
        true_value: "",
        false_value: "",
        populate_cols: ["City", "Name"],
        col_seperator: "-",
        from_cols_mode: "concat",
        calc_ops: ["+"],
      },
    },
    {
      column: "Later",
      value: "None",
      filter_terms: {
        from_col: "from_columns",
        filter_name: "",
        filter_value: "",
        true_value: "",
        false_value: "",
        populate_cols: ["When", "__row_index__"],
        col_seperator: "",
        from_cols_mode: "calculate",
        calc_ops: ["+"],
      },
    },
  ]);
  assert.equal(await panel.isVisible(), false, "the panel closes after saving");
});

test("a filter whose value cannot apply is refused by name and the rows shown stay", async () => {
  await selectAll();
  const counts = await page.getByTestId("preview-counts").textContent();
  const form = tab().getByTestId("filter-form");
  await form.locator("#filter-column").selectOption("Price");
  await form.locator("#filter-name").selectOption("< less than");
  await form.getByTestId("filter-value").fill("cheap");
  await form.getByRole("button", { name: "Add" }).click();
  const before = requestsWith("apply_filter_set").length;
  await tab().getByTestId("filters-apply").click();
  await waitForRequest("apply_filter_set", before + 1);
  await toast('Filter "< less than" on Price needs a number or a date, not "cheap"');
  assert.equal(await page.getByTestId("preview-counts").textContent(), counts);
});

test("the page raised no error on the way", () => {
  assert.deepEqual(app.pageErrors, []);
  assert.deepEqual(app.consoleErrors, []);
});
