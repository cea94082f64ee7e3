import { describe, expect, it } from "vitest";
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { en } from "./en";
import { lookup } from "../t";

const root = path.resolve(__dirname, "../../..");

// Keys the interface looks up knowing that no language holds them, so they show as the key.
const knownAbsent = new Set(["message.EnterValue"]);

function sources(dir: string, out: string[] = []): string[] {
  for (const name of readdirSync(dir)) {
    const p = path.join(dir, name);
    if (statSync(p).isDirectory()) sources(p, out);
    else if (/\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name)) out.push(p);
  }
  return out;
}

// t("a.b"), t('a.b') and t(`a.b`) whose whole argument is one literal without ${}.
const call = /(?<![\w.$])t\(\s*(["'`])((?:(?!\1)[^\\\n])*)\1\s*\)/g;

function literalKeys(): Map<string, string> {
  const keys = new Map<string, string>();
  for (const file of [...sources(path.join(root, "src")), ...sources(path.join(root, "app"))]) {
    const text = readFileSync(file, "utf8");
    for (const m of text.matchAll(call)) {
      if (m[1] === "`" && m[2].includes("${")) continue;
      keys.set(m[2], path.relative(root, file));
    }
  }
  return keys;
}

describe("keys used in the source", () => {
  it("every literal key has an English text", () => {
    const missing = [...literalKeys()]
      .filter(([k]) => !knownAbsent.has(k) && typeof lookup(en, k) !== "string")
      .map(([k, file]) => `${k} (${file})`);
    expect(missing).toEqual([]);
  });
});
