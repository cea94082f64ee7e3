// The manual, the open-source notices and the licence agreement in Chromium.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startApp } from "./harness.mjs";

const SUPPORT = "https://support.tavlin.invalid";
const hangul = /[\uac00-\ud7a3]/;

let app;
before(async () => {
  app = await startApp({ store: { settings: { language: "ko" } } });
});
after(async () => {
  await app?.close();
});

async function openDoc(event, doc) {
  await app.emit(event);
  const layer = app.page.locator(`[data-overlay="${doc}"]`);
  await layer.waitFor();
  return layer;
}

async function closeDoc(layer, label) {
  await layer.getByRole("button", { name: label, exact: true }).click();
  await layer.waitFor({ state: "detached" });
}

test("with Korean chosen the manual and the notices are Korean, the agreement English", async () => {
  let layer = await openDoc("open-manual", "manual");
  await layer.getByRole("heading", { level: 1, name: "Tavlin 사용 설명서" }).waitFor();
  assert.match(await layer.locator("nav").innerText(), /3\.6 프로젝트 파일 \(\.tvl\)/);
  await closeDoc(layer, "Close manual");

  layer = await openDoc("open-legal", "legal");
  await layer.getByRole("heading", { level: 1, name: "오픈 소스 고지" }).waitFor();
  assert.equal(await layer.getByText("Legal Notice", { exact: true }).count(), 1);
  assert.match(await layer.innerText(), /Tavlin authors/);
  await closeDoc(layer, "Close legal notices");

  layer = await openDoc("open-eula", "eula");
  await layer.getByRole("heading", { level: 1, name: "End-User Licence Agreement" }).waitFor();
  assert.doesNotMatch(await layer.innerText(), hangul);
  await closeDoc(layer, "Close EULA");
  assert.deepEqual(app.pageErrors, []);
});

test("contents link 3.6 reaches the project-file section; the menu item again brings the top back", async () => {
  const layer = await openDoc("open-manual", "manual");
  const scroller = layer.locator("[data-doc-scroller]");
  await layer.getByRole("link", { name: /^3\.6 / }).click();
  await app.page.waitForFunction(() => {
    const box = document.querySelector("[data-doc-scroller]").getBoundingClientRect();
    const target = document.getElementById("tvl-files").getBoundingClientRect();
    return Math.abs(target.top - box.top) < 40;
  });
  assert.ok((await scroller.evaluate((el) => el.scrollTop)) > 0);

  // Asked again while shown: it stays open and returns to the top.
  await app.emit("open-manual");
  await app.page.waitForFunction(() => document.querySelector("[data-doc-scroller]").scrollTop === 0);
  assert.equal(await app.page.locator('[data-overlay="manual"]').count(), 1);
  await closeDoc(layer, "Close manual");
});

test("the support button, whose address resolves nowhere, says where to get help instead of opening it", async () => {
  const layer = await openDoc("open-manual", "manual");
  const before = app.shellOpenCalls.length;
  await layer.getByRole("button", { name: "지원 문의", exact: true }).click();
  await layer.getByRole("status").filter({ hasText: "README.md" }).waitFor({ timeout: 5000 });
  assert.ok(new URL(SUPPORT).hostname.endsWith(".invalid"));
  assert.deepEqual(app.shellOpenCalls.slice(before), []);
  await closeDoc(layer, "Close manual");
});

test("a document route closes to the main page; the language menu switches the notices", async () => {
  await app.goto("/legal");
  await app.page.getByRole("heading", { level: 1, name: "오픈 소스 고지" }).waitFor();
  await app.page.getByRole("button", { name: "언어", exact: true }).click();
  await app.page.getByText("English", { exact: true }).click();
  await app.page.getByRole("heading", { level: 1, name: "Open Source Notices" }).waitFor();
  await app.page.getByRole("button", { name: "Close legal notices", exact: true }).click();
  await app.page.waitForURL(app.baseUrl + "/");
  assert.equal(await app.page.getByRole("button", { name: "Close legal notices", exact: true }).count(), 0);
  assert.deepEqual(app.pageErrors, []);
});

async function waitFor(cond, timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  while (!cond()) {
    if (Date.now() > end) throw new Error("timed out");
    await new Promise((r) => setTimeout(r, 20));
  }
}
