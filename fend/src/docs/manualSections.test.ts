import { describe, expect, it } from "vitest";
import { contentsNumber, manualSections, sectionByNumber } from "./manualSections";
import { en } from "../i18n/dict/en";
import { lookup } from "../i18n/t";

describe("manual contents", () => {
  it("lists the sections in reading order with their numbers and anchors", () => {
    expect(manualSections.map((s) => `${s.number} ${s.anchor}`)).toEqual([
      "1 getting-started",
      "1.1 installation",
      "2 interface",
      "2.1 menu-bar",
      "2.2 main-window",
      "3 features",
      "3.1 filters-guide",
      "3.2 nc-guide",
      "3.3 filter-sets",
      "3.4 group-settings",
      "3.5 preview-modes",
      "3.6 tvl-files",
      "4 troubleshooting",
      "5 faq",
      "6 privacy",
    ]);
  });

  it.each([
    ["1", "1. "],
    ["3.2", "3.2 "],
    ["6", "6. "],
  ])("shows %s as %j", (num, shown) => {
    expect(contentsNumber(sectionByNumber(num)!)).toBe(shown);
  });

  it("leads 3.6 to the project-file section", () => {
    expect(sectionByNumber("3.6")?.anchor).toBe("tvl-files");
  });

  it("has an English title for every entry", () => {
    for (const s of manualSections) expect(typeof lookup(en.manual, s.navKey), s.navKey).toBe("string");
  });
});
