import { describe, expect, it } from "vitest";
import { buildPivotHeader, type HeaderCell } from "./pivotHeader";
import type { ResultEntry } from "../model/groupState";

const sum: ResultEntry = { id: "1", agg: "Sum", column: "Sales", name: "" };
const count: ResultEntry = { id: "2", agg: "Count", column: "Sales", name: " N " };
const cells = (rows: HeaderCell[][]) => rows.map((r) => r.map((c) => `${c.label}:${c.colSpan}x${c.rowSpan}`));

describe("pivot header", () => {
  it("Region by Year with two results and a trailing Total", () => {
    const columns = [
      "Product",
      "East | 2023 Sales Sum", "East | 2023 N",
      "East | 2024 Sales Sum", "East | 2024 N",
      "West | 2023 Sales Sum", "West | 2023 N",
      "Total",
    ];
    const header = buildPivotHeader(columns, ["Product"], ["Region", "Year"], [sum, count]);
    expect(header && cells(header.rows)).toEqual([
      ["#:1x3", "Product:1x3", "East:4x1", "West:2x1", "Total:1x3"],
      ["2023:2x1", "2024:2x1", "2023:2x1"],
      ["Sum:1x1", "N:1x1", "Sum:1x1", "N:1x1", "Sum:1x1", "N:1x1"],
    ]);
    expect(header?.tops).toEqual([-5, 15, 35]);
  });

  it("one result: one column per block under its pivot value", () => {
    const named: ResultEntry = { id: "1", agg: "Sum", column: "Sales", name: "Revenue" };
    const header = buildPivotHeader(["Region", "2023 Revenue", "2024 Revenue"], ["Region"], ["Year"], [named]);
    expect(header && cells(header.rows)).toEqual([
      ["#:1x2", "Region:1x2", "2023:1x1", "2024:1x1"],
      ["Revenue:1x1", "Revenue:1x1"],
    ]);
  });

  it("a key with fewer parts than pivot columns repeats the whole key", () => {
    const header = buildPivotHeader(["G", "East Sales Sum"], ["G"], ["Region", "Year"], [sum]);
    expect(header && cells(header.rows).slice(0, 2)).toEqual([
      ["#:1x3", "G:1x3", "East:1x1"],
      ["East:1x1"],
    ]);
  });

  it("one result named by the key alone (no alias ending): the whole name is the key", () => {
    const header = buildPivotHeader(["Region", "2023", "2024", "Sales Sum"], ["Region"], ["Year"], [sum]);
    expect(header && cells(header.rows)).toEqual([
      ["#:1x2", "Region:1x2", "2023:1x1", "2024:1x1", "Sales Sum:1x1"],
      ["Sum:1x1", "Sum:1x1", "Sum:1x1"],
    ]);
  });

  it.each([
    ["no pivot columns", ["G", "2023 Sales Sum"], ["G"], [], [sum]],
    ["no result columns", ["G", "2023 Sales Sum"], ["G"], ["Year"], []],
    ["no value column left", ["G", "Total"], ["G"], ["Year"], [sum]],
    ["value columns not a multiple of the results", ["G", "2023 Sales Sum", "2023 N", "2024 Sales Sum"], ["G"], ["Year"], [sum, count]],
    ["a block starting on another result's alias", ["G", "2023 N", "2023 Sales Sum"], ["G"], ["Year"], [sum, count]],
  ])("%s: plain header", (_, columns, groupBy, pivots, results) => {
    expect(buildPivotHeader(columns, groupBy, pivots, results)).toBeNull();
  });
});
