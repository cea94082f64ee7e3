import { describe, expect, it } from "vitest";
import { eulaText, legalText } from "./docText";
import { en } from "../i18n/dict/en";
import { makeT } from "../i18n/t";

const key = "legalDocument.summary.title";
const english = en.legalDocument.summary.title;

describe("legalText", () => {
  it.each([
    ["an empty text", ""],
    ["the key itself", key],
    ["a text mangled into question marks", "Le ???? texte"],
    ["a text starting with a question mark", "?Résumé"],
  ])("falls back to English for %s", (_, got) => {
    expect(legalText(() => got, key)).toBe(english);
  });

  it("keeps a usable translation, a question mark inside included", () => {
    expect(legalText(() => "요약", key)).toBe("요약");
    expect(legalText(() => "Что это?", key)).toBe("Что это?");
  });

  it("shows the Korean text where one exists", () => {
    expect(legalText(makeT("ko"), key)).not.toBe(english);
  });

  it("gives the key when English holds no text there", () => {
    expect(legalText(() => "", "legalDocument.missing")).toBe("legalDocument.missing");
    expect(legalText(() => "", "legalDocument.summary")).toBe("legalDocument.summary");
  });
});

describe("eulaText", () => {
  it("reads English whatever the language", () => {
    expect(eulaText("eula.sections.warranties.title")).toBe(en.eula.sections.warranties.title);
  });

  it("gives the key where the path ends elsewhere than at a text", () => {
    expect(eulaText("eula.sections")).toBe("eula.sections");
    expect(eulaText("eula.sections.nothing.p1")).toBe("eula.sections.nothing.p1");
  });
});
