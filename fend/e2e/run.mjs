// Runs the end-to-end files one at a time with node's own test runner:
// `npm run test:e2e` for all of them, or `npm run test:e2e -- e2e/frame.test.mjs`.
import { spawnSync } from "node:child_process";
import { readdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const fend = path.resolve(here, "..");
let files = process.argv.slice(2);
if (files.length === 0)
  files = readdirSync(here)
    .filter((f) => f.endsWith(".test.mjs"))
    .sort()
    .map((f) => path.join("e2e", f));
const r = spawnSync(
  process.execPath,
  ["--test", "--test-concurrency=1", "--test-timeout=300000", ...files],
  { cwd: fend, stdio: "inherit" },
);
process.exit(r.status ?? 1);
