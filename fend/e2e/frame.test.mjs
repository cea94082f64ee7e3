// The page frame in Chromium with the shell played by the harness.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { startApp, lookupAsset, distDir, waitUntil } from "./harness.mjs";
import path from "node:path";

test("asset lookup follows the shell's fallbacks", () => {
  const cases = [
    ["/", "index.html"],
    ["/index.html?x=1#y", "index.html"],
    ["/404", "404.html"],
    ["/no/such/route", "index.html"],
    ["/../../etc/passwd", "index.html"],
  ];
  for (const [url, file] of cases) assert.equal(lookupAsset(distDir, url), path.join(distDir, file), url);
});

let app;
before(async () => {
  app = await startApp({ store: { settings: { language: "en" } } });
});
after(async () => {
  await app?.close();
});

test("the shell's page interface reaches the processor and answers plugin commands", async () => {
  const reply = await app.page.evaluate(async () => {
    const text = await window.__TAVLIN__.core.invoke("call_backend", { fdata: JSON.stringify({ action: "nothing" }) });
    return JSON.parse(text);
  });
  assert.deepEqual(reply, { status: "500", message: "Unknown action" });
  assert.deepEqual(app.requests.at(-1), { action: "nothing" });

  const unknown = await app.page.evaluate(() => window.__TAVLIN__.core.invoke("nope").catch((e) => `rejected: ${e}`));
  assert.equal(unknown, "rejected: Command nope not found");

  app.queueDialog("/tmp/a.csv");
  const picks = await app.page.evaluate(async () => [
    await window.__TAVLIN__.dialog.open({ multiple: false }),
    await window.__TAVLIN__.dialog.open({}),
  ]);
  assert.deepEqual(picks, ["/tmp/a.csv", null]);
  assert.equal(app.dialogCalls.length, 2);

  app.setPendingTvl("/x/p.tvl");
  const pending = await app.page.evaluate(async () => [
    await window.__TAVLIN__.core.invoke("take_pending_tvl"),
    await window.__TAVLIN__.core.invoke("take_pending_tvl"),
  ]);
  assert.deepEqual(pending, ["/x/p.tvl", null]);
});

test("events reach page listeners the way the shell delivers them, until unlisten", async () => {
  await app.page.evaluate(async () => {
    window.__seen = [];
    window.__un = await window.__TAVLIN__.event.listen("harness-check", (e) => window.__seen.push(e));
  });
  assert.equal(await app.emit("harness-check", null), 1);
  const seen = await app.page.evaluate(() => window.__seen);
  assert.equal(seen.length, 1);
  assert.equal(seen[0].event, "harness-check");
  assert.equal(seen[0].payload, null);
  await app.page.evaluate(() => window.__un());
  assert.equal(await app.emit("harness-check", null, { wait: false }), 0);
});

test("the store is shared per file and saves on request", async () => {
  const got = await app.page.evaluate(async () => {
    const s = await window.__TAVLIN__.store.load("settings.json");
    const before = await s.get("settings");
    await s.set("ui", { dark_mode: true });
    await s.save();
    return { before, missing: await s.get("nothing") };
  });
  assert.deepEqual(got, { before: { language: "en" }, missing: undefined });
  assert.deepEqual(app.savedStore(), { settings: { language: "en" }, ui: { dark_mode: true } });
});

describe("page frame", () => {
  let app;
  before(async () => {
    app = await startApp();
  });
  after(async () => {
    await app?.close();
  });

  test("renders opaque, light by default, with the monospace font and no errors", async () => {
    const look = await app.page.evaluate(() => {
      const root = document.documentElement;
      return {
        theme: root.getAttribute("data-theme"),
        lang: root.lang,
        font: getComputedStyle(root).getPropertyValue("--font-geist-mono").trim() !== "",
        bg: getComputedStyle(document.body).backgroundColor,
        headerBg: getComputedStyle(root).getPropertyValue("--app-header-bg").trim(),
      };
    });
    assert.deepEqual(look, { theme: "light", lang: "en", font: true, bg: "rgb(238, 241, 247)", headerBg: "#1a2240" });
    assert.deepEqual(app.pageErrors, []);
  });

  test("each menu event shows its document over the page; its close button closes it", async () => {
    const overlay = app.page.locator("[data-overlay]");
    for (const [event, doc, close] of [
      ["open-manual", "manual", "Close manual"],
      ["open-legal", "legal", "Close legal notices"],
      ["open-eula", "eula", "Close EULA"],
    ]) {
      await app.emit(event);
      await overlay.and(app.page.locator(`[data-overlay="${doc}"]`)).waitFor();
      await overlay.getByRole("button", { name: close, exact: true }).click();
      await overlay.waitFor({ state: "detached" });
    }
    // a second document replaces the first in the same layer
    await app.emit("open-legal");
    await app.page.locator('[data-overlay="legal"]').waitFor();
    await app.emit("open-manual");
    await app.page.locator('[data-overlay="manual"]').waitFor();
    assert.equal(await overlay.count(), 1);
    await overlay.getByRole("button", { name: "Close manual", exact: true }).click();
    await overlay.waitFor({ state: "detached" });
    assert.deepEqual(app.pageErrors, []);
  });
});

test("a stored language is the page's language from the start", async () => {
  const app = await startApp({ store: { settings: { language: "ko" } }, path: "/manual" });
  try {
    const close = app.page.getByRole("button", { name: "Close manual", exact: true });
    await close.waitFor();
    await app.page.waitForFunction(() => /[\uac00-\ud7a3]/.test(document.querySelector("h1")?.textContent ?? ""));
    assert.deepEqual(app.pageErrors, []);
  } finally {
    await app.close();
  }
});

test("an unknown path shows the plain not-found view; a document route closes to the main page", async () => {
  const app = await startApp({ path: "/no/such/page" });
  try {
    await app.page.getByText("This page could not be found.").waitFor();
    await app.goto("/eula");
    await app.page.getByRole("button", { name: "Close EULA", exact: true }).click();
    await app.page.waitForURL(app.baseUrl + "/");
    await app.page.waitForFunction(() => !document.body.textContent.includes("could not be found"));
    assert.equal(await app.page.getByRole("button", { name: "Close EULA", exact: true }).count(), 0);
  } finally {
    await app.close();
  }
});

test("the settings toolbar switches the language and the theme, and both are stored", async () => {
  const app = await startApp();
  try {
    const { page } = app;
    const hangul = /[\uac00-\ud7a3]/;
    const chip = page.getByTestId("file-chip");
    await chip.getByText("Select File", { exact: true }).waitFor();
    await page.getByTestId("settings-button").click();
    await page.locator('select[name="language"]').selectOption("ko");
    await page.waitForFunction(
      (re) => new RegExp(re).test(document.querySelector('[data-testid="file-chip"]')?.textContent ?? ""),
      hangul.source,
    );
    assert.match(await page.locator('label:has(input[name="dark_mode"])').textContent(), hangul);
    assert.equal(await page.evaluate(() => document.documentElement.lang), "en");
    await waitUntil(() => app.savedStore()?.settings?.language === "ko" && app.savedStore()?.ui?.language === "ko", 5000, "the language saved");
    assert.deepEqual(app.savedStore().settings, {
      dark_mode: false,
      auto_mode: false,
      filter_page: false,
      quick_mode: false,
      left_side: false,
      language: "ko",
      current_folder: "",
    });

    await page.locator('input[name="dark_mode"]').check();
    await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
    await waitUntil(() => app.savedStore()?.ui?.dark_mode === true, 5000, "the theme saved");
    assert.equal(app.savedStore().settings.language, "ko");
    // a press outside the box closes it
    await page.mouse.click(300, 400);
    await page.locator('select[name="language"]').waitFor({ state: "detached" });
    assert.deepEqual(app.pageErrors, []);
  } finally {
    await app.close();
  }
});
