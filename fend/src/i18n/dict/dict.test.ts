import { describe, expect, it } from "vitest";
import { dictionaries } from "./index";

// Every leaf as "dot.path" -> value.
function leaves(node: unknown, prefix = "", out = new Map<string, unknown>()) {
  if (node !== null && typeof node === "object" && !Array.isArray(node)) {
    for (const [k, v] of Object.entries(node)) leaves(v, prefix ? `${prefix}.${k}` : k, out);
  } else {
    out.set(prefix, node);
  }
  return out;
}

const en = leaves(dictionaries.en);

describe("dictionaries", () => {
  it.each(["ko", "ja", "ru"] as const)("%s has exactly the English keys", (lang) => {
    const other = leaves(dictionaries[lang]);
    expect([...other.keys()].sort()).toEqual([...en.keys()].sort());
  });

  it.each(["en", "ko", "ja", "ru"] as const)("%s has a non-empty text at every key", (lang) => {
    const bad = [...leaves(dictionaries[lang])].filter(([, v]) => typeof v !== "string" || v.trim() === "");
    expect(bad).toEqual([]);
  });

  it("holds every family the interface and the documents read", () => {
    const families = new Set([...en.keys()].map((k) => k.split(".")[0]));
    for (const f of ["settings", "labels", "buttons", "message", "filter", "filterGroups", "placeholders",
      "columnResetWarning", "options", "info", "newColumn", "manual", "legalDocument", "eula"]) {
      expect(families.has(f), f).toBe(true);
    }
  });

  it("the Korean char-extract example uses the Korean keywords the check accepts", () => {
    const ko = dictionaries.ko as { filter: { charExtract: string } };
    expect(ko.filter.charExtract).toBe("마지막:5, 처음:2");
  });
});
