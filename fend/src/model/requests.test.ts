import { describe, expect, it } from "vitest";
import type { Recipe } from "./filtersState";
import {
  columnInfoRequest,
  convertColTypeRequest,
  masterFileRequest,
  newColumnRequest,
  saveCurrentFileRequest,
  sliceRequest,
  switchPreviewRequest,
} from "./requests";

const json = (v: unknown) => JSON.stringify(v);

describe("masterFileRequest", () => {
  it.each([
    ["/d/a.xlsx", "Sheet2", '{"master_file":"/d/a.xlsx","sheet_name":"Sheet2"}'],
    ["/d/a.csv", undefined, '{"master_file":"/d/a.csv"}'],
    ["/d/a.csv", "", '{"master_file":"/d/a.csv"}'],
  ])("%s %s", (path, sheet, text) => {
    expect(json(masterFileRequest(path, sheet))).toBe(text);
  });
});

describe("column requests", () => {
  it.each([
    [columnInfoRequest("Age", "orig"), '{"column_info_orig":"Age"}'],
    [columnInfoRequest("Age", "curr"), '{"column_info_curr":"Age"}'],
    [convertColTypeRequest("Age", "numeric"), '{"convert_col_type":"Age","target_type":"numeric"}'],
  ])("%j", (request, text) => {
    expect(json(request)).toBe(text);
  });
});

describe("newColumnRequest", () => {
  const table: [string, Recipe, string][] = [
    ["constant without terms", { column: "Flag", value: "yes" },
      '{"adding_new_column_one":"Flag","new_column_value":"yes","filter_terms":{}}'],
    [
      "terms reordered, absent ones left out",
      {
        column: "Full",
        value: "None",
        filter_terms: { calc_ops: ["+"], populate_cols: ["A", "B"], from_col: "from_columns", from_cols_mode: "calculate" },
      },
      '{"adding_new_column_one":"Full","new_column_value":"None","filter_terms":{"from_col":"from_columns","populate_cols":["A","B"],"from_cols_mode":"calculate","calc_ops":["+"]}}',
    ],
    [
      "every term in order",
      {
        column: "C",
        value: "",
        filter_terms: {
          col_seperator: "-", false_value: "n", true_value: "y", filter_value: "x", filter_name: "is in",
          from_col: "A", populate_cols: [], from_cols_mode: "concat", calc_ops: [],
        },
      },
      '{"adding_new_column_one":"C","new_column_value":"","filter_terms":{"from_col":"A","filter_name":"is in","filter_value":"x","true_value":"y","false_value":"n","populate_cols":[],"col_seperator":"-","from_cols_mode":"concat","calc_ops":[]}}',
    ],
    ["no value", { column: "C" } as Recipe, '{"adding_new_column_one":"C","filter_terms":{}}'],
  ];
  it.each(table)("%s", (_, recipe, text) => {
    expect(json(newColumnRequest(recipe))).toBe(text);
  });
});

describe("view and slice requests", () => {
  it.each([
    [saveCurrentFileRequest("/d/a.csv", "a_flt.tsv", "grouped"),
      '{"save_current_file":"/d/a.csv","new_file_name":"a_flt.tsv","preview_view":"grouped"}'],
    [switchPreviewRequest("filtered"), '{"switch_preview":"filtered"}'],
    [sliceRequest("head", 0, 50), '{"get_preview_slice":true,"mode":"head","limit":50}'],
    [sliceRequest("tail", 0, 50), '{"get_preview_slice":true,"mode":"tail","limit":50}'],
    [sliceRequest("window", 450, 101), '{"get_preview_slice":true,"mode":"window","offset":450,"limit":101}'],
  ])("%j", (request, text) => {
    expect(json(request)).toBe(text);
  });
});
