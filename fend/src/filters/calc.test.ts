// @vitest-environment node
import { describe, expect, it } from "vitest";
import { calcCandidates, operatorChoices, toggleCalcColumn } from "./calc";

describe("calcCandidates", () => {
  it("offers the row index, number columns, then index-named columns once; dates apart", () => {
    const types = { Name: "object", Price: "float64", When: "datetime64[ns]", RowIndex: "float64", Flag: "bool" };
    const columns = ["Name", "Price", "When", "RowIndex", "Flag", "My INDEX", "Reindexed"];
    expect(calcCandidates(types, columns)).toEqual({
      numeric: ["__row_index__", "Price", "RowIndex", "My INDEX", "Reindexed"],
      dates: ["When"],
    });
  });

  it("offers the row index alone for a table of texts", () => {
    expect(calcCandidates({ A: "object" }, ["A"])).toEqual({ numeric: ["__row_index__"], dates: [] });
  });
});

describe("operatorChoices", () => {
  const dates = ["D"];
  it.each([
    [["A", "B"], 0, ["+", "-", "*", "/"]],
    [["D", "N"], 0, ["+", "-"]],
    [["N", "D"], 0, ["+", "-"]],
    [["A", "D", "B", "C"], 2, ["+", "-", "*", "/"]],
  ])("%j at %i", (chosen, i, expected) => {
    expect(operatorChoices(chosen, i, dates)).toEqual(expected);
  });
});

describe("toggleCalcColumn", () => {
  it("adds with a + slot and removes a column with its own slot", () => {
    let s = { chosen: [] as string[], ops: [] as string[] };
    for (const c of ["A", "B", "C"]) s = toggleCalcColumn(s.chosen, s.ops, c, []);
    expect(s).toEqual({ chosen: ["A", "B", "C"], ops: ["+", "+", "+"] });
    s = toggleCalcColumn(s.chosen, ["-", "*", "/"], "B", []);
    expect(s).toEqual({ chosen: ["A", "C"], ops: ["-", "/"] });
    s = toggleCalcColumn(s.chosen, s.ops, "A", []);
    expect(s).toEqual({ chosen: ["C"], ops: ["/"] });
  });

  it("turns an operator that a new date neighbour forbids into +", () => {
    const s = toggleCalcColumn(["A", "B"], ["*", "/"], "D", ["D"]);
    expect(s).toEqual({ chosen: ["A", "B", "D"], ops: ["*", "+", "+"] });
  });
});
