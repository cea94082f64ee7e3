import { describe, expect, it } from "vitest";
import * as rules from "./builder";
import { initialGroupState, type GroupState } from "../model/groupState";
import { pivotNaming, pivotValueColumns } from "../model/groupRequests";

const state = (over: Partial<GroupState> = {}): GroupState => ({ ...initialGroupState(), ...over });
const result = (id: string, agg: string, column: string, name: string) => ({ id, agg, column, name });

describe("default alias", () => {
  it.each([
    ["Sales", "Sum", "Sales Sum"],
    [null, "Sum", ""],
    ["Sales", "None", ""],
    // A column may be called anything; only null means none was chosen.
    ["None", "Sum", "None Sum"],
    ["", "Sum", " Sum"],
  ])("%s + %s -> %j", (column, agg, alias) => expect(rules.defaultAlias(column, agg)).toBe(alias));

  it("choosing either half of a result fills the name from both", () => {
    const afterAgg = { ...state({ resultColPick: "Sales", resultName: "typed" }), ...rules.chooseAgg(state({ resultColPick: "Sales" }), "Count").patch };
    expect(afterAgg.resultName).toBe("Sales Count");
    expect(rules.chooseResultColumn(state({ aggPick: "Sum" }), "Qty").patch).toEqual({ resultColPick: "Qty", resultName: "Qty Sum" });
    expect(rules.chooseResultColumn(state({ aggPick: "Sum" }), null).patch.resultName).toBe("");
  });
});

describe("conditions and having", () => {
  it.each([
    // column, op, typed value, added value (undefined: nothing added)
    ["Region", "=", "East", "East"],
    ["Region", "=", "   ", undefined],
    [null, "=", "East", undefined],
    ["None", "=", "East", "East"],
    ["__row_index__", "=", "1", "1"],
    ["Region", "IS EMPTY", "typed anyway", ""],
    ["Region", "IS NOT EMPTY", "", ""],
    ["Region", "LIKE", " a ", " a "],
  ])("%s %s %j", (column, op, value, added) => {
    const cond = rules.addCondition(state({ condColumn: column, condOp: op, condValue: value, condJoin: "OR" }), "c1").patch;
    const hav = rules.addHaving(state({ havingColumn: column, havingOp: op, havingValue: value }), "h1").patch;
    if (added === undefined) {
      expect(cond).toEqual({});
      expect(hav).toEqual({});
    } else {
      expect(cond).toEqual({ conditions: [{ id: "c1", column, op, value: added, join: "OR" }], condValue: "" });
      expect(hav).toEqual({ having: [{ id: "h1", column, op, value: added }], havingValue: "" });
    }
  });
});

describe("group by", () => {
  it("adding a column removes the results computed from it and clears a result picker on it", () => {
    const s = state({
      gbPick: "Sales",
      groupBy: ["Region"],
      resultColPick: "Sales",
      aggPick: "Sum",
      resultName: "Sales Sum",
      resultColumns: [result("a", "Sum", "Sales", "Sales Sum"), result("b", "Count", "Qty", "Qty Count")],
    });
    const { patch, message } = rules.addGroupBy(s);
    expect(message).toBeUndefined();
    expect(patch).toEqual({
      groupBy: ["Region", "Sales"],
      resultColumns: [result("b", "Count", "Qty", "Qty Count")],
      resultColPick: null,
      resultName: "",
    });
  });

  it("refuses no pick and repeats; a column called None is a column", () => {
    expect(rules.addGroupBy(state({ gbPick: null }))).toEqual({ patch: {} });
    expect(rules.addGroupBy(state({ gbPick: "None" })).patch.groupBy).toEqual(["None"]);
    expect(rules.addGroupBy(state({ gbPick: "Region", groupBy: ["Region"] }))).toEqual({ patch: {}, message: "message.groupByExists" });
  });

  it("a pivot column can still be added to group by and then sits in both lists", () => {
    const s = state({ gbPick: "Year", groupBy: ["Region"], pivotColumns: ["Year"] });
    expect(rules.addGroupBy(s).patch.groupBy).toEqual(["Region", "Year"]);
    expect(rules.pivotChoices(["Region", "Year", "Sales"], { ...s, groupBy: ["Region", "Year"] })).toEqual(["Sales"]);
  });
});

describe("pivot", () => {
  it("offers columns in neither list, adds with sort None and resets the picker; deleting drops the sort", () => {
    const s = state({ groupBy: ["Region"], pivotColumns: ["Year"], pivotSortMap: { Year: "ASC" }, pivotPick: "Quarter" });
    expect(rules.pivotChoices(["Region", "Year", "Quarter", "Sales"], s)).toEqual(["Quarter", "Sales"]);
    const added = { ...s, ...rules.addPivot(s).patch };
    expect(added.pivotColumns).toEqual(["Year", "Quarter"]);
    expect(added.pivotSortMap).toEqual({ Year: "ASC", Quarter: "None" });
    expect(added.pivotPick).toBeNull();
    expect(rules.addPivot(state({ pivotPick: "None" })).patch.pivotColumns).toEqual(["None"]);
    expect(rules.addPivot(state({ pivotPick: "Year", pivotColumns: ["Year"] })).patch).toEqual({});
    const removed = rules.deleteName(added, "pivotColumns", "Year").patch;
    expect(removed).toEqual({ pivotColumns: ["Quarter"], pivotSortMap: { Quarter: "None" } });
  });
});

describe("results", () => {
  it.each([
    // typed name, existing, added name (undefined: nothing added)
    ["", [], "Sales Sum"],
    ["  Total  ", [], "Total"],
    ["", [result("x", "Sum", "Sales", "Sales Sum")], undefined],
    ["Other", [result("x", "Sum", "Sales", "Sales Sum")], "Other"],
  ])("name %j", (typed, existing, name) => {
    const s = state({ aggPick: "Sum", resultColPick: "Sales", resultName: typed, resultColumns: existing });
    const { patch } = rules.addResult(s, "r1");
    if (name === undefined) expect(patch).toEqual({});
    else expect(patch.resultColumns?.at(-1)).toEqual(result("r1", "Sum", "Sales", name));
  });

  it("needs both an aggregation and a column", () => {
    expect(rules.addResult(state({ aggPick: "None", resultColPick: "Sales" }), "r").patch).toEqual({});
    expect(rules.addResult(state({ aggPick: "Sum", resultColPick: null }), "r").patch).toEqual({});
    expect(rules.addResult(state({ aggPick: "Sum", resultColPick: "None" }), "r").patch.resultColumns).toEqual([result("r", "Sum", "None", "None Sum")]);
  });

  it("deleting a result removes the ordering on its name and a picker holding it", () => {
    const s = state({
      resultColumns: [result("a", "Sum", "Sales", "Sales Sum"), result("b", "Count", "Sales", "n")],
      orderBy: [
        { id: "o1", column: "Sales Sum", direction: "DESC" },
        { id: "o2", column: "Region", direction: "ASC" },
        { id: "o3", column: "Sales Sum", direction: "ASC" },
      ],
      orderPick: "Sales Sum",
    });
    expect(rules.deleteEntry(s, "resultColumns", "a").patch).toEqual({
      resultColumns: [result("b", "Count", "Sales", "n")],
      orderBy: [{ id: "o2", column: "Region", direction: "ASC" }],
      orderPick: null,
    });
    expect(rules.deleteEntry({ ...s, orderPick: "Region" }, "resultColumns", "b").patch.orderPick).toBeUndefined();
  });
});

describe("having and order choices", () => {
  const results = [result("a", "Sum", "Sales", "Sales Sum"), result("b", "Count", "Sales", "")];
  const naming = pivotNaming(["Year"], results);
  it.each([
    ["without a pivot: the result names as the processor makes them", [], [], "", ["Region", "Sales Sum", "Sales Count"], ["Region", "Sales Sum", "Sales Count"]],
    // With a pivot the processor renames the result columns: ordering can only name value columns, known from a result made the same way.
    ["a pivot not yet applied: no value column known", ["Year"], [], "", ["Region", "Sales Sum", "Sales Count"], ["Region"]],
    [
      "after a pivot grouping: its value columns",
      ["Year"],
      ["2023 Sales Sum", "2023 Sales Count"],
      naming,
      ["Region", "Sales Sum", "Sales Count", "2023 Sales Sum", "2023 Sales Count"],
      ["Region", "2023 Sales Sum", "2023 Sales Count"],
    ],
    ["a pivot result made under other pivot columns", ["Year", "Quarter"], ["2023 Sales Sum"], naming, ["Region", "Sales Sum", "Sales Count"], ["Region"]],
    ["a pivot result left over after the pivot went away", [], ["2023 Sales Sum"], naming, ["Region", "Sales Sum", "Sales Count"], ["Region", "Sales Sum", "Sales Count"]],
  ])("%s", (_, pivotColumns, pivotResultColumns, pivotResultNaming, having, order) => {
    const s = state({ groupBy: ["Region"], resultColumns: results, pivotColumns, pivotResultColumns, pivotResultNaming });
    expect(rules.havingChoices(s)).toEqual(having);
    expect(rules.orderChoices(s)).toEqual(order);
  });

  it("the pivot value columns of a result leave out the group-by and total columns", () => {
    const request = { apply_sql_builder: true, group_by: ["Region"], pivot_columns: ["Year"], result_cols: results, total_column: true };
    expect(pivotValueColumns(request, ["Region", "2023 Sales Sum", "2023 Sales Count", "Total"])).toEqual({
      names: ["2023 Sales Sum", "2023 Sales Count"],
      naming,
    });
    expect(pivotValueColumns({ ...request, pivot_columns: [] }, ["Region", "Sales Sum"]).names).toEqual([]);
  });
});

describe("entries naming a column the next grouping will not make", () => {
  const sum = result("a", "Sum", "Sales", "Sales Sum");
  const count = result("b", "Count", "Qty", "Qty Count");
  const having = (column: string) => ({ id: `h-${column}`, column, op: ">", value: "1" });
  const order = (column: string) => ({ id: `o-${column}`, column, direction: "ASC" as const });
  const pivoted = state({
    groupBy: ["Region", "City"],
    pivotColumns: ["Year"],
    resultColumns: [sum, count],
    pivotResultColumns: ["2023 Sales Sum", "2023 Qty Count"],
    pivotResultNaming: pivotNaming(["Year"], [sum, count]),
    having: [having("Sales Sum"), having("2023 Qty Count"), having("City")],
    orderBy: [order("2023 Sales Sum"), order("City")],
    havingColumn: "2023 Qty Count",
    orderPick: "2023 Sales Sum",
  });
  it.each([
    // change, having kept, order kept
    ["the pivot goes", rules.deleteName(pivoted, "pivotColumns", "Year").patch, ["Sales Sum", "City"], ["City"]],
    ["a group-by column goes", rules.deleteName(pivoted, "groupBy", "City").patch, ["Sales Sum", "2023 Qty Count"], ["2023 Sales Sum"]],
    // One result left: the value columns are named by their key alone.
    ["a result goes", rules.deleteEntry(pivoted, "resultColumns", "b").patch, ["Sales Sum", "City"], ["City"]],
    ["another pivot column renames the value columns", { pivotColumns: ["Year", "Quarter"] }, ["Sales Sum", "City"], ["City"]],
  ])("%s: the rest are dropped, with a message", (_, patch, keptHaving, keptOrder) => {
    const out = rules.dropUnmade(pivoted, patch);
    expect(out.message).toBe("message.groupEntriesDropped");
    expect(out.patch.having?.map((e) => e.column)).toEqual(keptHaving);
    expect(out.patch.orderBy?.map((e) => e.column)).toEqual(keptOrder);
  });

  it("a change that keeps every name drops nothing and says nothing", () => {
    const out = rules.dropUnmade(pivoted, { pivotSortMap: { Year: "DESC" } });
    expect(out).toEqual({ patch: { pivotSortMap: { Year: "DESC" } } });
  });

  it("pickers holding a name that is gone are emptied", () => {
    const out = rules.dropUnmade(pivoted, { pivotColumns: [] });
    expect(out.patch).toMatchObject({ havingColumn: null, orderPick: null });
  });
});

describe("order by", () => {
  it.each([
    [null, "ASC", [], false],
    ["None", "ASC", [], true],
    ["Region", "ASC", [{ id: "o", column: "Region", direction: "ASC" as const }], false],
    ["Region", "DESC", [{ id: "o", column: "Region", direction: "ASC" as const }], true],
    ["Sales Sum", "ASC", [], true],
  ])("%s %s", (column, direction, existing, adds) => {
    const s = state({ orderPick: column, orderDirection: direction as "ASC" | "DESC", orderBy: existing });
    const { patch } = rules.addOrder(s, "new");
    expect(patch.orderBy?.at(-1)).toEqual(adds ? { id: "new", column, direction } : undefined);
  });
});

describe("shown steps", () => {
  it("shows the later steps by what the lists hold", () => {
    expect(rules.showsGroupSteps(state())).toBe(false);
    expect(rules.showsResultSteps(state({ resultColumns: [result("a", "Sum", "S", "S Sum")] }))).toBe(true);
    expect(rules.showsActions(state())).toBe(false);
    expect(rules.showsActions(state({ conditions: [{ id: "c", column: "a", op: "=", value: "1", join: "AND" }] }))).toBe(true);
    expect(rules.showsActions(state({ groupSaveOpen: true }))).toBe(true);
  });
});
