// Preview benchmark (not a test): in Chromium against the real processor,
// with the large orders file of the benchmark data,
// - the time from the click on the file chip (dialog answer, load request,
//   reply) to the painted preview, against the time of the `master_file`
//   request alone (target: at most 1.1 times); both start with no file loaded;
// - full mode: a scroll to the middle settles with one window request of at
//   most the rows the box holds and 50 on each side, and the page never holds
//   more than one window of rows.
//
//   node e2e/bench-preview.mjs            (TAVLIN_BENCH_DATA, TAVLIN_BENCH_ROWS as
//                                          scripts/run-bench.sh sets them)
// Skips (exit 0) when the export, Chromium, the request runner or the data file is missing.
import { existsSync } from "node:fs";
import path from "node:path";
import { chromiumBin, distDir, repoDir, requestsBin, startApp, waitUntil } from "./harness.mjs";

const rows = Number(process.env.TAVLIN_BENCH_ROWS || 1000000);
const dataDir = process.env.TAVLIN_BENCH_DATA || path.join(repoDir, "build-bench", "data");
const file = path.join(dataDir, `orders_${rows}.csv`);
const runs = Number(process.env.TAVLIN_BENCH_RUNS || 5);

for (const [what, p] of [
  ["front-end export", path.join(distDir, "index.html")],
  ["chromium", chromiumBin],
  ["request runner", requestsBin],
  ["data file", file],
]) {
  if (!existsSync(p)) {
    console.log(`bench-preview: skipped, no ${what} at ${p}`);
    process.exit(0);
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(0)} ms`;

const app = await startApp({ store: { settings: { language: "en" } } });
const page = app.page;
try {
  // Page-side probe: the most rows the preview ever held.
  await page.evaluate(() => {
    window.__bench = { maxRows: 0 };
    new MutationObserver(() => {
      const n = document.querySelectorAll('[data-testid="preview-row"]').length;
      if (n > window.__bench.maxRows) window.__bench.maxRows = n;
    }).observe(document.body, { childList: true, subtree: true });
  });

  // From the click on the file chip (so the dialog's answer is counted too) to
  // two frames after the first row is on screen.
  const loadThroughPage = async () => {
    await page.click('[data-testid="reset-all"]');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="preview-row"]').length === 0);
    app.queueDialog(file);
    return page.evaluate(
      () =>
        new Promise((resolve) => {
          let t0 = 0;
          const done = () => {
            const first = document.querySelector('[data-testid="preview-row"] td');
            if (first?.textContent !== "1") return false;
            requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - t0)));
            return true;
          };
          const obs = new MutationObserver(() => {
            if (done()) obs.disconnect();
          });
          obs.observe(document.body, { childList: true, subtree: true, characterData: true });
          t0 = performance.now();
          document.querySelector('[data-testid="file-chip"]').click();
        }),
    );
  };

  const requestAlone = () =>
    page.evaluate(async (p) => {
      await window.__TAVLIN__.core.invoke("call_backend", { fdata: JSON.stringify({ reset_master: true }) });
      const t0 = performance.now();
      const text = await window.__TAVLIN__.core.invoke("call_backend", { fdata: JSON.stringify({ master_file: p }) });
      JSON.parse(text);
      return performance.now() - t0;
    }, file);

  const alone = [];
  const painted = [];
  for (let i = 0; i < runs; i++) {
    alone.push(await requestAlone());
    painted.push(await loadThroughPage());
  }
  const a = median(alone);
  const p = median(painted);
  console.log(`bench-preview: ${rows} rows x 20 columns, ${runs} runs (median)`);
  console.log(`  master_file request alone:        ${ms(a)}   [${alone.map(ms).join(", ")}]`);
  console.log(`  click to painted preview:         ${ms(p)}   [${painted.map(ms).join(", ")}]`);
  console.log(`  ratio: ${(p / a).toFixed(3)} (target <= 1.1)`);

  // Full mode, then a scroll to the middle.
  await page.click('[data-testid="row-mode-full"]');
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="preview-row"]').length >= 50);
  const size = await page
    .locator('[data-testid="preview-scroll"]')
    .evaluate((b) => Math.ceil((b.clientHeight - b.querySelector("thead").getBoundingClientRect().height) / 28) + 101);
  await page.waitForTimeout(300);
  app.clearRequests();
  const middle = Math.floor(rows / 2);
  const t0 = Date.now();
  // Half-way down the bar: the middle rows, whether each row has its own pixels or the long result is scaled.
  await page.locator('[data-testid="preview-scroll"]').evaluate((box) => {
    box.scrollTop = (box.scrollHeight - box.clientHeight) / 2;
  });
  await page.waitForFunction(
    (mid) => Math.abs(Number(document.querySelector('[data-testid="preview-row"] td')?.textContent) - mid) < 200,
    middle,
    { timeout: 30000 },
  );
  const settled = Date.now() - t0;
  await page.waitForTimeout(500);
  await waitUntil(() => app.replies.length === app.requests.length, 10000, "replies");
  const windows = app.requests.filter((r) => r.get_preview_slice);
  const dom = await page.evaluate(() => ({
    rows: document.querySelectorAll('[data-testid="preview-row"]').length,
    maxRows: window.__bench.maxRows,
    first: document.querySelector('[data-testid="preview-row"] td')?.textContent,
  }));
  console.log(`  full mode, scroll to row ${middle}: settled in ${ms(settled)} (includes the 80 ms settling time)`);
  console.log(`    requests after the scroll: ${JSON.stringify(app.requests)}`);
  console.log(`    rows in the page now: ${dom.rows} (first #${dom.first}); most rows ever in the page: ${dom.maxRows}`);
  const ok = windows.length === 1 && windows[0].limit <= size && app.requests.length === 1 && dom.maxRows <= size;
  console.log(`  full-mode window: ${ok ? "ok" : "NOT OK"}`);
  if (app.requests.some((r) => r.get_full_preview)) console.log("  NOT OK: the page asked for the whole table");
} finally {
  await app.close();
}
