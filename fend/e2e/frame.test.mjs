// The page frame in Chromium with the shell played by the harness.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startApp, lookupAsset, distDir } from "./harness.mjs";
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
    window.__un = await window.__TAVLIN__.event.listen("open-manual", (e) => window.__seen.push(e));
  });
  assert.equal(await app.emit("open-manual", null), 1);
  const seen = await app.page.evaluate(() => window.__seen);
  assert.equal(seen.length, 1);
  assert.equal(seen[0].event, "open-manual");
  assert.equal(seen[0].payload, null);
  await app.page.evaluate(() => window.__un());
  assert.equal(await app.emit("open-manual", null, { wait: false }), 0);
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
