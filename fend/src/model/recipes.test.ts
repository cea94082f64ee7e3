// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  conditionalRecipe,
  constantRecipe,
  describeFromColumns,
  fromColumnsRecipe,
  recipeKind,
  recipesToSave,
  storeRecipe,
  type PanelValues,
} from "./recipes";

const panel = (over: Partial<PanelValues> = {}): PanelValues => ({
  name: "New",
  constant: "",
  populateFrom: "None",
  conditionFilter: "None",
  conditionValue: "",
  trueValue: "",
  falseValue: "",
  chosen: [],
  separator: "",
  mode: "concat",
  ops: [],
  ...over,
});

describe("recipe forms", () => {
  it("constant: sends every panel value, stores column and value only", () => {
    const { sent, stored } = constantRecipe(panel({ constant: "yes", chosen: ["A", "B"], ops: ["-", "+"] }));
    expect(sent).toEqual({
      column: "New",
      value: "yes",
      filter_terms: {
        from_col: "None",
        filter_name: "None",
        filter_value: "",
        true_value: "",
        false_value: "",
        populate_cols: ["A", "B"],
        col_seperator: "",
        from_cols_mode: "concat",
        calc_ops: ["-"],
      },
    });
    expect(stored).toEqual({ column: "New", value: "yes" });
    expect(recipeKind(stored)).toBe("constant");
  });

  it("from columns: the last operator slot is never sent; stored form empties the condition", () => {
    const p = panel({
      populateFrom: "from_columns",
      mode: "calculate",
      chosen: ["Date", "__row_index__", "N"],
      ops: ["-", "*", "/"],
      conditionFilter: "is in",
      trueValue: "x",
    });
    const { sent, stored } = fromColumnsRecipe(p);
    expect(sent.filter_terms).toEqual({
      from_col: "from_columns",
      filter_name: "is in",
      filter_value: "",
      true_value: "x",
      false_value: "",
      populate_cols: ["Date", "__row_index__", "N"],
      col_seperator: "",
      from_cols_mode: "calculate",
      calc_ops: ["-", "*"],
    });
    expect(stored).toEqual({
      column: "New",
      value: "None",
      filter_terms: {
        from_col: "from_columns",
        filter_name: "",
        filter_value: "",
        true_value: "",
        false_value: "",
        populate_cols: ["Date", "__row_index__", "N"],
        col_seperator: "",
        from_cols_mode: "calculate",
        calc_ops: ["-", "*"],
      },
    });
    expect(recipeKind(stored)).toBe("fromColumns");
  });

  it("conditional: sends the source column and the value as checked; stores the condition only", () => {
    const p = panel({
      populateFrom: "City",
      conditionFilter: "char extract",
      conditionValue: "First:2",
      trueValue: "T",
      falseValue: "F",
      separator: "-",
    });
    const { sent, stored } = conditionalRecipe(p, "first:2");
    expect(sent).toEqual({
      column: "New",
      value: "",
      filter_terms: {
        from_col: "City",
        filter_name: "char extract",
        filter_value: "first:2",
        true_value: "T",
        false_value: "F",
        populate_cols: [],
        col_seperator: "-",
      },
    });
    expect(stored).toEqual({
      column: "New",
      value: "None",
      filter_terms: { from_col: "City", filter_name: "char extract", filter_value: "first:2", true_value: "T", false_value: "F" },
    });
    expect(recipeKind(stored)).toBe("conditional");
  });

  it("keeps one recipe per column and saves only named ones", () => {
    let list = storeRecipe([], { column: "A", value: "1" });
    list = storeRecipe(list, { column: "A", value: "2" });
    list = storeRecipe(list, { column: " ", value: "3" });
    expect(list).toEqual([{ column: "A", value: "1" }, { column: " ", value: "3" }]);
    expect(recipesToSave(list)).toEqual([{ column: "A", value: "1" }]);
  });
});

describe("describeFromColumns", () => {
  const t = (key: string) => (key === "filter.fromColumns" ? "from columns" : key);
  it.each([
    [{ populate_cols: ["A", "B", "C"], from_cols_mode: "calculate", calc_ops: ["-", "*"] }, "= A - B * C"],
    [{ populate_cols: ["__row_index__", "B"], from_cols_mode: "calculate", calc_ops: [] }, "= # Index + B"],
    [{ populate_cols: ["Only"], from_cols_mode: "calculate", calc_ops: ["/"] }, "= Only"],
    [{ populate_cols: ["A", "B"], from_cols_mode: "concat", col_seperator: "-" }, "from columns : [ A ]-[ B ]"],
    [{ populate_cols: ["A"], col_seperator: "" }, "from columns : [ A ]"],
    [{ populate_cols: [], from_cols_mode: "calculate" }, ""],
    [{ from_col: "from_columns" }, ""],
    [undefined, ""],
  ])("%j reads %j", (terms, expected) => {
    expect(describeFromColumns(terms, t)).toBe(expected);
  });
});
