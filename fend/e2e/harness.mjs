// End-to-end harness: the production export in Chromium, with the window
// shell played by this process.
//
//   const app = await startApp({ store, dialogAnswers, pendingTvl, os, path });
//
// What it does:
// - serves the export (fend/out, or $TAVLIN_FEND_DIST relative to fend/) on a
//   loopback port with the shell's lookup rules (path, path + ".html",
//   path/index.html, else /index.html; query and hash stripped);
// - starts Debian's Chromium with a fresh profile and gives the page a stand-in
//   for WebKit's script message handler, followed by the shell's own page
//   scripts (internals.js with its placeholders filled, then api/*.js in the
//   order the native side injects them), so `window.__TAVLIN__` is the real one;
// - answers `call_backend` from a real build/tavlin-requests process (one line
//   out, one line back; HOME and XDG_DATA_HOME in a temporary folder), and
//   every plugin command from this file (see `command` below).
//
// The object it resolves to:
//   page                 the Playwright page (already at `path`, default "/")
//   requests             every request object the page sent, parsed, in order
//   replies              the reply objects, same order
//   clearRequests()      empties both lists
//   queueDialog(answer)  the next dialog.open answer (a path, a list, or null);
//                        dialogAnswers at start are queued the same way; an
//                        empty queue answers null (cancelled)
//   dialogCalls          the options of every dialog.open
//   store                the in-memory settings.json (key -> value), live
//   storeFile(path)      the same for another store file
//   savedStore()         a copy of settings.json as last saved (null before)
//   failStore            set true (or start with { failStore: true }) and
//                        every store command is refused
//   windowCalls          [{ cmd, args }] for plugin:window|* (set_size, center…)
//   shellOpenCalls       the targets given to shell.open
//   commands             [{ cmd, args }] for every command, in order
//   setPendingTvl(path)  what take_pending_tvl answers next (then null)
//   listenerCount(event) listeners the page holds now
//   waitForListener(event, timeoutMs = 5000)
//   emit(event, payload, { wait = true }) delivers like the native side does
//                        (runCallback(handlerId, { event, id, payload }) per
//                        listener); waits for a listener first unless
//                        wait is false; resolves to the number reached
//   drop(paths, { x, y })  a file drop ("tavlin://drag-drop")
//   goto(path)           loads another path of the export (a new document:
//                        listeners end as in the shell)
//   consoleErrors, pageErrors  what the page logged as errors / threw
//   tmp, home, dataDir   the temporary folder, HOME, XDG_DATA_HOME
//   appDataDir           dataDir + "/com.kest.tavlin" (the app's own folder)
//   baseUrl              http://127.0.0.1:<port>
//   close()              ends the browser, the processor and the server
//
// Every wait has a fixed timeout; close() is safe to call twice and also runs
// when the process exits.
//
// Beside it: $(id) (a test-id selector), quiet(app) (every reply back) and
// load(app, file) (a file chosen in the dialog, loaded and named on the page).
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync, statSync, existsSync, mkdirSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { randomBytes } from "node:crypto";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const fendDir = path.resolve(here, "..");
export const repoDir = path.resolve(fendDir, "..");
export const distDir = path.resolve(fendDir, process.env.TAVLIN_FEND_DIST || "out");
export const requestsBin = process.env.TAVLIN_REQUESTS || path.join(repoDir, "build", "tavlin-requests");
export const chromiumBin = process.env.TAVLIN_CHROMIUM || "/usr/bin/chromium";
export const testData = process.env.TAVLIN_TESTDATA || "/work/shared/testdata";
const shellJs = path.join(repoDir, "src", "shell", "js");
// The order in which the native side injects the global API scripts.
const apiScripts = ["core", "dialog", "fs", "opener", "os", "process", "shell", "store", "updater"];
const appIdentifier = "com.kest.tavlin";

export const WINDOW = { width: 1688, height: 660 };
const STEP_TIMEOUT = 15000;

const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".txt": "text/plain; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".ttf": "font/ttf",
  ".map": "application/json",
};

function isFile(p) {
  try {
    return statSync(p).isFile();
  } catch {
    return false;
  }
}

/** The export file a request path maps to, with the shell's fallbacks. */
export function lookupAsset(root, urlPath) {
  let p = urlPath.split("?")[0].split("#")[0];
  try {
    p = decodeURIComponent(p);
  } catch {
    /* keep it as it came */
  }
  const parts = p.split("/").filter((s) => s !== "" && s !== ".");
  if (parts.includes("..")) return path.join(root, "index.html");
  const base = path.join(root, ...parts);
  for (const c of [base, base + ".html", path.join(base, "index.html")])
    if (c.startsWith(root) && isFile(c)) return c;
  return path.join(root, "index.html");
}

function startServer(root) {
  const server = createServer((req, res) => {
    const file = lookupAsset(root, req.url || "/");
    let body;
    try {
      body = readFileSync(file);
    } catch {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      "Content-Type": contentTypes[path.extname(file)] || "application/octet-stream",
      "Cache-Control": "no-store",
    });
    res.end(body);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

/** The request runner: one line in, one line out, strictly in turn. */
function startProcessor(env) {
  if (!isFile(requestsBin)) throw new Error(`request runner missing: ${requestsBin} (build it first)`);
  const child = spawn(requestsBin, [], { env, stdio: ["pipe", "pipe", "pipe"] });
  let buffer = "";
  const waiting = [];
  let stderr = "";
  let ended = false;
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => {
    buffer += chunk;
    let nl;
    while ((nl = buffer.indexOf("\n")) >= 0) {
      const line = buffer.slice(0, nl);
      buffer = buffer.slice(nl + 1);
      const w = waiting.shift();
      if (w) w.resolve(line);
    }
  });
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (c) => {
    stderr = (stderr + c).slice(-4000);
  });
  child.on("exit", (code, signal) => {
    ended = true;
    for (const w of waiting.splice(0)) w.reject(`request runner ended (${code ?? signal}): ${stderr}`);
  });
  child.stdin.on("error", () => {});
  let chain = Promise.resolve();
  const send = (text) => {
    const run = () =>
      new Promise((resolve, reject) => {
        if (ended) return reject(`request runner ended: ${stderr}`);
        waiting.push({ resolve, reject });
        // One request per line: raw line breaks are invalid inside JSON strings anyway.
        child.stdin.write(text.replace(/[\r\n]/g, " ") + "\n");
      });
    const p = chain.then(run, run);
    chain = p.catch(() => {});
    return p;
  };
  return { child, send, stop: () => { if (!ended) child.kill("SIGKILL"); } };
}

function osInfo(os) {
  const windows = os === "windows";
  return {
    platform: os,
    type: os,
    family: windows ? "windows" : "unix",
    arch: "x86_64",
    version: "1.0",
    eol: windows ? "\r\n" : "\n",
    exeExtension: windows ? "exe" : "",
  };
}

function pageScripts(token, os) {
  const internals = readFileSync(path.join(shellJs, "internals.js"), "utf8")
    .split("@IPC_TOKEN@").join(token)
    .split("@OS_INFO@").join(JSON.stringify(osInfo(os)));
  const api = apiScripts.map((n) => readFileSync(path.join(shellJs, "api", n + ".js"), "utf8"));
  // WebKit's handler: postMessage resolves to the reply's JSON text or rejects
  // with the error text. Each document tags its messages, so the harness can
  // drop listeners when a new document starts, as the shell does on commit.
  const standIn = `(() => {
    const doc = Math.random().toString(36).slice(2) + Date.now().toString(36);
    const post = (message) => window.__tavlinHarnessPost(JSON.stringify({ doc, message }))
      .then((r) => (r.error !== undefined ? Promise.reject(r.error) : r.ok));
    window.webkit = { messageHandlers: { tavlin: { postMessage: post } } };
  })();`;
  return [standIn, internals, ...api].join("\n;\n");
}

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

async function waitUntil(check, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (check()) return;
    if (Date.now() > end) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

const openApps = new Set();
process.once("exit", () => {
  for (const a of openApps) a.killNow();
});

export async function startApp(options = {}) {
  const {
    store = {},
    dialogAnswers = [],
    pendingTvl = null,
    os = "linux",
    path: startPath = "/",
    viewport = WINDOW,
    failStore = false,
  } = options;
  if (!existsSync(path.join(distDir, "index.html")))
    throw new Error(`no export in ${distDir} (run the front-end build first)`);

  const tmp = mkdtempSync(path.join(tmpdir(), "tavlin-e2e-"));
  const home = path.join(tmp, "home");
  const dataDir = path.join(tmp, "data");
  const profile = path.join(tmp, "chromium");
  for (const d of [home, dataDir, profile]) mkdirSync(d, { recursive: true });

  const state = {
    requests: [],
    replies: [],
    commands: [],
    dialogCalls: [],
    windowCalls: [],
    shellOpenCalls: [],
    consoleErrors: [],
    pageErrors: [],
  };
  const dialogQueue = [...dialogAnswers];
  const stores = new Map(); // path -> { rid, data, saved }
  const storesByRid = new Map();
  let nextRid = 1;
  stores.set("settings.json", { rid: 0, data: clone(store), saved: null });
  let pending = pendingTvl;
  let listeners = []; // { event, id, handler }
  let nextEventId = 1;
  let currentDoc = null;
  const token = randomBytes(16).toString("hex");

  let server, processor, browser;
  let closed = false;
  const killNow = () => {
    processor?.stop();
  };
  const app = { killNow, failStore };
  openApps.add(app);

  const storeFor = (p) => {
    if (!stores.has(p)) stores.set(p, { rid: 0, data: {}, saved: null });
    return stores.get(p);
  };

  async function command(cmd, args) {
    state.commands.push({ cmd, args: clone(args) });
    if (cmd === "call_backend") {
      if (typeof args.fdata !== "string") throw "invalid args `fdata` for command `call_backend`: expected a string";
      let request;
      try {
        request = JSON.parse(args.fdata);
      } catch {
        request = args.fdata;
      }
      state.requests.push(request);
      const line = await processor.send(args.fdata);
      let reply;
      try {
        reply = JSON.parse(line);
      } catch {
        reply = line;
      }
      state.replies.push(reply);
      return line;
    }
    if (cmd === "take_pending_tvl") {
      const p = pending;
      pending = null;
      return p;
    }
    const [plugin, name] = cmd.startsWith("plugin:") ? cmd.slice(7).split("|") : [null, null];
    switch (plugin) {
      case "event":
        if (name === "listen") {
          const id = nextEventId++;
          listeners.push({ event: args.event, id, handler: args.handler });
          return id;
        }
        if (name === "unlisten") {
          const before = listeners.length;
          listeners = listeners.filter((l) => !(l.id === args.eventId && l.event === args.event));
          return before !== listeners.length;
        }
        if (name === "emit") {
          await deliver(args.event, args.payload ?? null);
          return null;
        }
        break;
      case "dialog":
        if (name === "open") {
          state.dialogCalls.push(clone(args.options ?? {}));
          return dialogQueue.length ? dialogQueue.shift() : null;
        }
        break;
      case "window":
        state.windowCalls.push({ cmd: name, args: clone(args) });
        return null;
      case "shell":
        if (name === "open") {
          state.shellOpenCalls.push(args.path);
          return null;
        }
        break;
      case "store":
        return storeCommand(name, args);
      case "process":
      case "updater":
        return null;
    }
    throw `Command ${cmd} not found`;
  }

  function storeCommand(name, args) {
    if (app.failStore) throw "the settings store is not set up";
    if (name === "load" || name === "get_store") {
      const p = String(args.path ?? "");
      if (name === "get_store" && !stores.get(p)?.rid) return null;
      const s = storeFor(p);
      if (!s.rid) {
        s.rid = nextRid++;
        storesByRid.set(s.rid, s);
        if (args.defaults && Object.keys(s.data).length === 0 && s.saved === null) s.data = clone(args.defaults);
      }
      return s.rid;
    }
    const s = storesByRid.get(args.rid);
    if (!s) throw `store not found: ${args.rid}`;
    const has = (k) => Object.prototype.hasOwnProperty.call(s.data, k);
    switch (name) {
      case "get":
        return has(args.key) ? [clone(s.data[args.key]), true] : [null, false];
      case "set":
        s.data[args.key] = clone(args.value ?? null);
        return null;
      case "has":
        return has(args.key);
      case "delete": {
        const h = has(args.key);
        delete s.data[args.key];
        return h;
      }
      case "clear":
      case "reset":
        for (const k of Object.keys(s.data)) delete s.data[k];
        return null;
      case "keys":
        return Object.keys(s.data);
      case "values":
        return Object.values(s.data);
      case "entries":
        return Object.entries(s.data);
      case "length":
        return Object.keys(s.data).length;
      case "reload":
        return null;
      case "save":
        s.saved = clone(s.data);
        return null;
    }
    throw `Command plugin:store|${name} not found`;
  }

  let page;
  async function deliver(event, payload) {
    const targets = listeners.filter((l) => l.event === event);
    for (const l of targets) {
      await page.evaluate(
        ([h, data]) => window.__TAVLIN_INTERNALS__ && window.__TAVLIN_INTERNALS__.runCallback(h, data),
        [l.handler, { event, id: l.id, payload }],
      );
    }
    return targets.length;
  }

  try {
    server = await startServer(distDir);
    const baseUrl = `http://127.0.0.1:${server.address().port}`;
    processor = startProcessor({ ...process.env, HOME: home, XDG_DATA_HOME: dataDir });
    // A persistent context over a fresh folder: the profile goes with tmp.
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumBin,
      headless: true,
      timeout: 60000,
      viewport,
      args: [
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-quic",
      ],
    });
    browser = context;
    context.setDefaultTimeout(STEP_TIMEOUT);
    await context.exposeBinding("__tavlinHarnessPost", async (_source, text) => {
      const { doc, message } = JSON.parse(text);
      if (doc !== currentDoc) {
        // A new document: the shell forgets the old page's listeners.
        currentDoc = doc;
        listeners = [];
      }
      if (message.token !== token) return { error: "invalid IPC token" };
      try {
        const result = await command(String(message.cmd), message.args ?? {});
        return { ok: JSON.stringify(result === undefined ? null : result) };
      } catch (e) {
        return { error: e instanceof Error ? e.message : String(e) };
      }
    });
    await context.addInitScript({ content: pageScripts(token, os) });
    page = context.pages()[0] ?? (await context.newPage());
    page.on("console", (m) => {
      if (m.type() === "error") state.consoleErrors.push(m.text());
    });
    page.on("pageerror", (e) => state.pageErrors.push(String(e && e.message ? e.message : e)));

    const goto = async (p) => {
      await page.goto(baseUrl + p, { waitUntil: "load", timeout: 30000 });
    };
    await goto(startPath);

    Object.assign(app, state, {
      page,
      context,
      baseUrl,
      tmp,
      home,
      dataDir,
      appDataDir: path.join(dataDir, appIdentifier),
      goto,
      storeFile: (p) => storeFor(p).data,
      savedStore: () => clone(stores.get("settings.json").saved) ?? null,
      clearRequests() {
        state.requests.length = 0;
        state.replies.length = 0;
      },
      queueDialog(answer) {
        dialogQueue.push(answer);
      },
      setPendingTvl(p) {
        pending = p;
      },
      listenerCount: (event) => listeners.filter((l) => l.event === event).length,
      waitForListener: (event, timeoutMs = 5000) =>
        waitUntil(() => listeners.some((l) => l.event === event), timeoutMs, `a listener of "${event}"`),
      async emit(event, payload = null, { wait = true } = {}) {
        if (wait) await app.waitForListener(event);
        return deliver(event, payload);
      },
      drop(paths, position = { x: 400, y: 300 }) {
        return app.emit("tavlin://drag-drop", { type: "drop", paths, position });
      },
      async close() {
        if (closed) return;
        closed = true;
        openApps.delete(app);
        await browser?.close().catch(() => {});
        killNow();
        await new Promise((r) => server?.close(() => r()) ?? r());
        rmSync(tmp, { recursive: true, force: true });
      },
    });
    Object.defineProperty(app, "store", { get: () => stores.get("settings.json").data, enumerable: true });
    return app;
  } catch (e) {
    closed = true;
    openApps.delete(app);
    await browser?.close().catch(() => {});
    killNow();
    server?.close();
    rmSync(tmp, { recursive: true, force: true });
    throw e;
  }
}

/** The path of a shared test file (fails when it is missing). */
export function testFile(name) {
  const p = path.join(testData, name);
  if (!existsSync(p)) throw new Error(`test file missing: ${p}`);
  return p;
}

/** The files under a folder, relative, sorted (for checks on written files). */
export function listFiles(dir) {
  if (!existsSync(dir)) return [];
  const out = [];
  const walk = (d, rel) => {
    for (const e of readdirSync(d, { withFileTypes: true })) {
      const r = rel ? rel + "/" + e.name : e.name;
      if (e.isDirectory()) walk(path.join(d, e.name), r);
      else out.push(r);
    }
  };
  walk(dir, "");
  return out.sort();
}

/** Waits until check() is true (polling), or fails after timeoutMs. */
export { waitUntil };

/** The selector of an element by its test id. */
export const $ = (id) => `[data-testid="${id}"]`;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Waits until every request sent has its reply, twice over a pause: a reply may lead the page to send more. */
export async function quiet(app) {
  for (let i = 0; i < 2; i++) {
    await waitUntil(() => app.replies.length === app.requests.length, 10000, "the replies");
    await sleep(200);
  }
}

/** Loads a file as the user does: the file dialog answers it, and the page shows its name once loaded. */
export async function load(app, file) {
  const before = app.replies.length;
  app.queueDialog(file);
  await app.page.click($("file-chip"));
  await waitUntil(() => app.replies.slice(before).some((r) => r && r.columns), 15000, "the load reply");
  await app.page.waitForFunction(
    (name) => document.querySelector('[data-testid="file-chip"]')?.textContent === name,
    path.basename(file),
  );
}
