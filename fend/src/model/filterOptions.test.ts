// @vitest-environment node
import { describe, expect, it } from "vitest";
import { conditionPlaceholder, filterOptionGroups, formPlaceholder } from "./filterOptions";

const t = (key: string) => `<${key}>`;

// Offered names per column type, in the processor's order.
const COMMON = ["is in", "not in", "replace", "delete duplicates", "delete all if duplicates", "delete empty cells", "delete non-empty cells"];
const NUMBER = [...COMMON, "= equals", "> greater than", "< less than", ">= greater or equals", "<= less than or equals", "!= not equals", "math", "char extract"];
const BOOL = [...COMMON, "char extract"];
const TEXT = ["is exactly", "not exactly", "only contains", "delete contains", "starts with", "not starts with", "ends with", "not ends with", "char extract", ...COMMON];

const shape = (offered: string[]) =>
  filterOptionGroups(offered, t).map((g) => [g.key, g.options.map((o) => o.value)]);

describe("filterOptionGroups", () => {
  it("groups a number column's names in group order", () => {
    expect(shape(NUMBER)).toEqual([
      ["clean", ["delete duplicates", "delete all if duplicates", "delete empty cells", "delete non-empty cells"]],
      ["modify", ["replace", "math", "char extract"]],
      ["list", ["is in", "not in"]],
      ["compare", ["= equals", "!= not equals", "< less than", "<= less than or equals", "> greater than", ">= greater or equals"]],
    ]);
  });

  it("groups a text column's names and skips empty groups", () => {
    expect(shape(TEXT).map(([k]) => k)).toEqual(["clean", "modify", "contains", "list", "position", "exact"]);
    expect(shape(BOOL)).toEqual([
      ["clean", ["delete duplicates", "delete all if duplicates", "delete empty cells", "delete non-empty cells"]],
      ["modify", ["replace", "char extract"]],
      ["list", ["is in", "not in"]],
    ]);
  });

  it("puts unknown names last under other, in offered order", () => {
    const groups = filterOptionGroups(["zeta", "is in", "convert", "zeta"], t);
    expect(groups.map((g) => [g.key, g.label, g.options.map((o) => o.value)])).toEqual([
      ["list", "<filterGroups.list>", ["is in"]],
      ["other", "<filterGroups.other>", ["zeta", "convert"]],
    ]);
  });

  it("sends the English name and shows its translation", () => {
    expect(filterOptionGroups(["is in"], t)[0].options[0]).toEqual({
      value: "is in",
      text: "<filter.is in>",
      title: "is in",
    });
  });

  it("offers nothing for no names", () => {
    expect(filterOptionGroups([], t)).toEqual([]);
  });
});

describe("placeholders", () => {
  it.each([
    ["replace", "object", "<filter.oldNew>, <filter.oldNew>, (<filter.caseInsensitive>)"],
    ["is exactly", "object", "<filter.value> (<filter.caseInsensitive>)"],
    ["delete contains", "object", "<filter.value> (<filter.caseInsensitive>)"],
    ["char extract", "datetime64[ns]", "<filter.charExtract>"],
    ["math", "float64", "e.g., *2, /4, +3, -5, mod 2, round(2), sqrt"],
    ["delete duplicates", "object", ""],
    ["is in", "object", ""],
    ["not in", "datetime64[ns]", ""],
    ["> greater than", "datetime64[ns]", "yyyy-mm-dd"],
    ["> greater than", "float64", "<filter.value>, <filter.value>, ..."],
    ["starts with", undefined, "<filter.value>, <filter.value>, ..."],
  ])("filter form: %s on %s", (name, dtype, expected) => {
    expect(formPlaceholder(name, dtype, t)).toBe(expected);
  });

  it.each([
    ["replace", "<filter.oldNew>, <filter.oldNew>, (<filter.caseInsensitive>)"],
    ["starts with", "starts with"],
    ["= equals", "= equals"],
    ["delete empty cells", ""],
    ["math", "e.g., *2, /4, +3, -5, mod 2, round(2), sqrt"],
  ])("new-column condition: %s", (name, expected) => {
    expect(conditionPlaceholder(name, t)).toBe(expected);
  });
});
