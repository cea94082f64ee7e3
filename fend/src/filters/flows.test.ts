// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createGateway } from "../session/gateway";
import { createPageStore, get, set, type PageCtx } from "../session/pageStore";
import type { Reply, Request } from "../native/backend";
import { FROM_COLUMNS, type PopulateFrom } from "../model/filtersState";

vi.mock("../session/flows", () => ({
  applySelection: vi.fn(async () => {}),
  fetchColumnInfo: vi.fn(async () => undefined),
  sendNewColumn: vi.fn(async () => undefined),
  resetSelection: vi.fn(),
}));

import { applySelection, fetchColumnInfo, resetSelection, sendNewColumn } from "../session/flows";
import {
  addFilter,
  addNewColumn,
  changeConditionFilter,
  changeFilterColumn,
  chooseFilterName,
  chooseMode,
  editFilter,
  refreshFilterColumnInfo,
  changePopulateFrom,
  requestSelectionReset,
  resetFilterForm,
  resetFilters,
  resetNewColumnPanel,
  saveFilterSet,
  toggleChosenColumn,
  watchFilterColumn,
} from "./flows";

let requests: Request[];
let replies: (Reply | undefined)[];

function makeCtx(): PageCtx {
  requests = [];
  replies = [];
  return {
    store: createPageStore(),
    gateway: createGateway(async (req) => {
      requests.push(req);
      return replies.shift();
    }),
    t: (key) => key,
  };
}

let ctx: PageCtx;
beforeEach(() => {
  vi.clearAllMocks();
  ctx = makeCtx();
  set(ctx, { masterPath: "/data/a.csv", columns: ["Name", "Price", "When"] });
});

const form = (name: string, value: string, sort: "None" | "ASC" | "DSC", column = "Name") =>
  set(ctx, { filterColumn: column, filterName: name, filterValue: value, filterSort: sort });
const listOf = () => get(ctx).filterList.map(({ column, name, value, sort }) => [column, name, value, sort]);

describe("adding a filter", () => {
  it("a column called None takes filters; no column chosen adds nothing", () => {
    form("is in", "a", "None", "None");
    addFilter(ctx);
    expect(listOf()).toEqual([["None", "is in", "a", "None"]]);
    set(ctx, { filterColumn: null, filterName: "is in", filterValue: "b" });
    addFilter(ctx);
    expect(get(ctx).toastMessage).toBe("message.selectFilter");
    expect(get(ctx).filterList).toHaveLength(1);
  });

  it("refuses no filter and no sort, marking repeats", () => {
    form("None", "x", "None");
    addFilter(ctx);
    expect(get(ctx).toastMessage).toBe("message.selectFilter");
    addFilter(ctx);
    expect(get(ctx).toastMessage).toBe("message.selectFilter!");
    expect(get(ctx).filterList).toEqual([]);
    expect(get(ctx).filterValue).toBe("x");
  });

  it("refuses a bad char extract and keeps the form", () => {
    form("char extract", "middle:3", "None");
    addFilter(ctx);
    expect(get(ctx).toastMessage).toBe("message.CharacterExtractInvalid");
    expect(get(ctx).filterName).toBe("char extract");
    expect(get(ctx).filterList).toEqual([]);
  });

  it("stores the normalised char extract, refuses the same entry again and resets the form anyway", () => {
    form("char extract", "First : 5, 마지막:2", "None");
    set(ctx, { valuePlaceholder: "last:5, first:2" });
    addFilter(ctx);
    expect(get(ctx).valuePlaceholder).toBe("");
    form("char extract", "first:5,last:2", "None");
    addFilter(ctx);
    expect(get(ctx).toastMessage).toBe("filterExists"); // this suite's dictionary is empty
    expect(listOf()).toEqual([["Name", "char extract", "first:5, last:2", "None"]]);
    expect([get(ctx).filterName, get(ctx).filterValue, get(ctx).filterSort]).toEqual(["None", "", "None"]);
  });

  it("takes a sort-only entry and the same filter with another sort as new entries", () => {
    form("None", "", "ASC", "Price");
    addFilter(ctx);
    form("is in", "a,b", "None");
    addFilter(ctx);
    form("is in", "a,b", "DSC");
    addFilter(ctx);
    expect(listOf()).toEqual([
      ["Price", "None", "", "ASC"],
      ["Name", "is in", "a,b", "None"],
      ["Name", "is in", "a,b", "DSC"],
    ]);
    const ids = get(ctx).filterList.map((e) => e.id);
    expect(new Set(ids).size).toBe(3);
    expect(ids[0]).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it("does nothing without a file", () => {
    set(ctx, { masterPath: "" });
    form("is in", "a", "None");
    addFilter(ctx);
    expect(get(ctx).filterList).toEqual([]);
    expect(get(ctx).toastMessage).toBe("");
  });

  it("edit puts the entry back into the form and takes it off the list", () => {
    form("starts with", "a", "DSC");
    addFilter(ctx);
    editFilter(ctx, get(ctx).filterList[0].id);
    expect(get(ctx).filterList).toEqual([]);
    expect([get(ctx).filterColumn, get(ctx).filterName, get(ctx).filterValue, get(ctx).filterSort]).toEqual([
      "Name",
      "starts with",
      "a",
      "DSC",
    ]);
  });
});

describe("filter form", () => {
  it("a new column resets the filter name, sort and placeholder", () => {
    set(ctx, { filterName: "is in", filterSort: "ASC", valuePlaceholder: "p", filterValue: "v" });
    changeFilterColumn(ctx, "Price");
    expect(get(ctx)).toMatchObject({ filterColumn: "Price", filterName: "None", filterSort: "None", valuePlaceholder: "" });
  });

  it("no column clears the column info without a request", async () => {
    set(ctx, { columnInfo: { dtype: "object", unique_count: 1, null_count: 0, col_filters: ["is in"] }, offeredFilterNames: ["is in"] });
    await refreshFilterColumnInfo(ctx, null);
    expect(fetchColumnInfo).not.toHaveBeenCalled();
    expect(get(ctx)).toMatchObject({ columnInfo: null, offeredFilterNames: [] });
  });

  it("a column takes the current view's info, unless the column changed meanwhile", async () => {
    const info = { dtype: "float64", forced: false, unique_count: 3, null_count: 1, col_filters: ["math"] };
    vi.mocked(fetchColumnInfo).mockResolvedValueOnce(info);
    set(ctx, { filterColumn: "Price" });
    await refreshFilterColumnInfo(ctx, "Price");
    expect(fetchColumnInfo).toHaveBeenCalledWith(ctx, "Price", "curr");
    expect(get(ctx)).toMatchObject({ columnInfo: info, offeredFilterNames: ["math"], columnInfoFor: "Price" });

    vi.mocked(fetchColumnInfo).mockResolvedValueOnce({ ...info, col_filters: ["is in"] });
    const late = refreshFilterColumnInfo(ctx, "When");
    set(ctx, { filterColumn: "Name" });
    await late;
    expect(get(ctx).offeredFilterNames).toEqual(["math"]);
  });

  it("the watch catches up a column changed while the tab was hidden, then follows each change until stopped", () => {
    set(ctx, { filterColumn: "Price", columnInfoFor: null });
    const stop = watchFilterColumn(ctx);
    expect(fetchColumnInfo).toHaveBeenLastCalledWith(ctx, "Price", "curr");
    set(ctx, { filterColumn: "When" });
    expect(fetchColumnInfo).toHaveBeenLastCalledWith(ctx, "When", "curr");
    stop();
    set(ctx, { filterColumn: "Name" });
    expect(fetchColumnInfo).toHaveBeenCalledTimes(2);
  });

  it("a clean filter empties the value; a date column gets the date placeholder", () => {
    set(ctx, { filterValue: "x", columnInfo: { dtype: "datetime64[ns]", unique_count: 0, null_count: 0, col_filters: [] } });
    chooseFilterName(ctx, "delete duplicates");
    expect(get(ctx)).toMatchObject({ filterValue: "", valuePlaceholder: "" });
    chooseFilterName(ctx, "< less than");
    expect(get(ctx).valuePlaceholder).toBe("yyyy-mm-dd");
  });

  it("resetFilterForm keeps or empties the list", () => {
    form("is in", "a", "None");
    addFilter(ctx);
    set(ctx, { filterColumn: "Price", filterValue: "z", filterSaveOpen: true });
    resetFilterForm(ctx, { emptyList: false });
    expect(get(ctx)).toMatchObject({ filterColumn: null, filterValue: "", columnInfo: null, filterSaveOpen: true });
    expect(get(ctx).filterList).toHaveLength(1);
    resetFilterForm(ctx, { emptyList: true });
    expect(get(ctx).filterList).toEqual([]);
  });
});

describe("adding a new column", () => {
  const ok = (name: string, all: string[]): Reply => ({ status: "ok", all_cols: all, new_col: name });

  it("a constant: stores it, selects the new column, closes the panel and applies the selection", async () => {
    set(ctx, { selectedCols: ["Price"] });
    set(ctx, { newColumnOpen: true, ncName: "Flag", ncConstant: "yes" });
    vi.mocked(sendNewColumn).mockResolvedValueOnce(ok("Flag", ["Name", "Price", "When", "Flag"]));
    await addNewColumn(ctx);
    expect(vi.mocked(sendNewColumn).mock.calls[0][1]).toMatchObject({ column: "Flag", value: "yes" });
    expect(get(ctx).recipes).toEqual([{ column: "Flag", value: "yes" }]);
    expect(get(ctx).columns).toEqual(["Name", "Price", "When", "Flag"]);
    expect(get(ctx)).toMatchObject({ newColumnOpen: false, ncName: "", ncConstant: "", ncPopulateFrom: null });
    expect(get(ctx).toastMessage).toBe("message.AddedNewCol: Flag");
    expect(applySelection).toHaveBeenCalledWith(ctx, ["Price", "Flag"]);
  });

  it("does not store a recipe twice for one column name", async () => {
    set(ctx, { recipes: [{ column: "Old", value: "1" }], ncName: "Old", ncConstant: "2" });
    vi.mocked(sendNewColumn).mockResolvedValueOnce(ok("Old", ["Name", "Old"]));
    await addNewColumn(ctx);
    expect(get(ctx).recipes).toEqual([{ column: "Old", value: "1" }]);
  });

  it.each([
    ["no file", { masterPath: "" }, "message.selectFile"],
    ["blank name", { ncName: "  " }, "message.EnterNewColName"],
    ["existing name", { ncName: "Price" }, "message.ColNameExists"],
    ["no constant", { ncName: "N", ncConstant: "" }, "message.EnterValNewCol "],
    ["constant None", { ncName: "N", ncConstant: "None" }, "message.EnterValNewCol "],
    ["no chosen column", { ncName: "N", ncPopulateFrom: FROM_COLUMNS as PopulateFrom }, "Select at least one column"],
    ["no true value", { ncName: "N", ncPopulateFrom: "City", ncConditionFilter: "is in", ncFalseValue: "f" }, "message.EnterTFVal "],
    [
      "bad char extract",
      { ncName: "N", ncPopulateFrom: "City", ncConditionFilter: "char extract", ncConditionValue: "x:1" },
      "message.CharacterExtractInvalid ",
    ],
    [
      "no condition value",
      { ncName: "N", ncPopulateFrom: "City", ncConditionFilter: "is in", ncTrueValue: "t", ncFalseValue: "f" },
      "Enter filter terms",
    ],
  ])("refuses %s without a request", async (_, state, message) => {
    set(ctx, { ncName: "N", ...state });
    await addNewColumn(ctx);
    expect(sendNewColumn).not.toHaveBeenCalled();
    expect(get(ctx).toastMessage).toBe(message);
  });

  it("calculate over a date and the row index sends the chosen order and the operators between them", async () => {
    set(ctx, { ncName: "Later", ncPopulateFrom: FROM_COLUMNS });
    await chooseMode(ctx, "calculate");
    expect(requests).toEqual([{ get_col_types: true }]);
    set(ctx, { ncDateCandidates: ["When"], ncNumericCandidates: ["__row_index__", "Price"] });
    toggleChosenColumn(ctx, "When");
    toggleChosenColumn(ctx, "__row_index__");
    set(ctx, { ncCalcOps: ["-", "+"] });
    vi.mocked(sendNewColumn).mockResolvedValueOnce(ok("Later", ["Name", "Price", "When", "Later"]));
    await addNewColumn(ctx);
    const sent = vi.mocked(sendNewColumn).mock.calls[0][1];
    expect(sent.filter_terms).toMatchObject({
      from_col: "from_columns",
      populate_cols: ["When", "__row_index__"],
      from_cols_mode: "calculate",
      calc_ops: ["-"],
    });
    expect(get(ctx).recipes[0].filter_terms?.calc_ops).toEqual(["-"]);
    expect(get(ctx).toastMessage).toBe("message.AddedNewCol: Later");
    expect(get(ctx).ncChosen).toEqual([]);
  });

  it("a condition sends the normalised char extract and announces with the mark", async () => {
    set(ctx, { ncName: "Two", ncPopulateFrom: "Name", ncConditionFilter: "char extract", ncConditionValue: "처음:2" });
    vi.mocked(sendNewColumn).mockResolvedValueOnce(ok("Two", ["Name", "Two"]));
    await addNewColumn(ctx);
    expect(vi.mocked(sendNewColumn).mock.calls[0][1].filter_terms).toMatchObject({
      from_col: "Name",
      filter_name: "char extract",
      filter_value: "first:2",
    });
    expect(get(ctx).toastMessage).toBe("Added new column: Two ");
    expect(get(ctx).recipes[0]).toEqual({
      column: "Two",
      value: "None",
      filter_terms: { from_col: "Name", filter_name: "char extract", filter_value: "first:2", true_value: "", false_value: "" },
    });
  });

  it.each(["delete duplicates", "delete empty cells"])("a clean filter (%s) is no condition: nothing is sent", async (filter) => {
    set(ctx, { ncName: "Dup", ncPopulateFrom: "Name", ncTrueValue: "t", ncFalseValue: "f" });
    changeConditionFilter(ctx, filter);
    await addNewColumn(ctx);
    expect(sendNewColumn).not.toHaveBeenCalled();
    expect(get(ctx).toastMessage).toMatch(/^message\.selectFilter/);
  });

  it.each([["None"], ["__row_index__"]])("a condition on a column called %j sends it as the source", async (column) => {
    set(ctx, { columns: [column, "Price"], ncName: "N", ncPopulateFrom: column, ncConditionFilter: "is in", ncConditionValue: "a", ncTrueValue: "t", ncFalseValue: "f" });
    vi.mocked(sendNewColumn).mockResolvedValueOnce(ok("N", [column, "Price", "N"]));
    await addNewColumn(ctx);
    expect(vi.mocked(sendNewColumn).mock.calls[0][1]).toMatchObject({ column: "N", value: "", filter_terms: { from_col: column, filter_name: "is in" } });
    expect(get(ctx).recipes[0]).toMatchObject({ value: "None", filter_terms: { from_col: column } });
  });

  it("a column missing from the reply's list does not join the selection", async () => {
    set(ctx, { ncName: "N", ncConstant: "1", columns: ["Price"] });
    vi.mocked(sendNewColumn).mockResolvedValueOnce(ok("N", ["Price"]));
    await addNewColumn(ctx);
    expect(applySelection).not.toHaveBeenCalled();
    expect(get(ctx).columns).toEqual(["Price"]);
  });

  it.each([
    ["a constant", { ncConstant: "1" }, "bad thing"],
    ["from columns", { ncPopulateFrom: FROM_COLUMNS as PopulateFrom }, "bad thing"],
    ["a condition", { ncPopulateFrom: "Name", ncConditionFilter: "is in", ncConditionValue: "a", ncTrueValue: "t", ncFalseValue: "f" }, "bad thing "],
  ])("shows a failure for %s in its own form and changes nothing", async (_, state, message) => {
    set(ctx, { ncChosen: ["Name"] });
    set(ctx, { ncName: "N", newColumnOpen: true, ...state });
    vi.mocked(sendNewColumn).mockResolvedValueOnce({ status: "500", message: "bad thing" });
    await addNewColumn(ctx);
    expect(get(ctx).toastMessage).toBe(message);
    expect(get(ctx).recipes).toEqual([]);
    expect(get(ctx).newColumnOpen).toBe(true);
    expect(applySelection).not.toHaveBeenCalled();
  });

  it("shows Error when sending throws", async () => {
    set(ctx, { ncName: "N", ncConstant: "1" });
    vi.mocked(sendNewColumn).mockResolvedValueOnce(new Error("boom"));
    await addNewColumn(ctx);
    expect(get(ctx).toastMessage).toBe("Error");
  });

  it("calculate ignores a failed column-type request", async () => {
    replies.push({ status: "500", message: "No master file loaded" });
    await chooseMode(ctx, "calculate");
    expect(get(ctx).ncNumericCandidates).toEqual([]);
    replies.push({ status: "ok", col_types: { Price: "float64", When: "datetime64[ns]" } });
    await chooseMode(ctx, "calculate");
    expect(get(ctx)).toMatchObject({ ncNumericCandidates: ["__row_index__", "Price"], ncDateCandidates: ["When"] });
  });

  it("resetNewColumnPanel empties the panel and, when asked, the recipes", () => {
    set(ctx, { ncChosen: ["A"] });
    set(ctx, { recipes: [{ column: "A", value: "1" }], ncName: "x", ncPopulateFrom: FROM_COLUMNS, ncMode: "calculate", ncCalcOps: ["+"] });
    resetNewColumnPanel(ctx, { withRecipes: false });
    expect(get(ctx)).toMatchObject({ ncName: "", ncPopulateFrom: null, ncMode: "concat", ncCalcOps: [] });
    expect(get(ctx).recipes).toHaveLength(1);
    expect(get(ctx).ncChosen).toEqual([]);
    resetNewColumnPanel(ctx, { withRecipes: true });
    expect(get(ctx).recipes).toEqual([]);
  });
});

describe("populate from", () => {
  it("a source column brings its base-table info and drops a condition it does not offer", async () => {
    set(ctx, { ncConstant: "c", ncConditionFilter: "starts with", ncValuePlaceholder: "p" });
    const info = { dtype: "float64", unique_count: 4, null_count: 0, col_filters: ["is in", "math"] };
    vi.mocked(fetchColumnInfo).mockResolvedValueOnce(info);
    await changePopulateFrom(ctx, "Price");
    expect(fetchColumnInfo).toHaveBeenCalledWith(ctx, "Price", "orig");
    expect(get(ctx)).toMatchObject({
      ncPopulateFrom: "Price",
      ncConstant: "",
      ncSourceInfo: info,
      ncSourceFilterNames: ["is in", "math"],
      ncConditionFilter: "None",
    });
  });

  it("existing columns and no choice empty the source info without a request", async () => {
    set(ctx, { ncSourceInfo: { dtype: "object", unique_count: 1, null_count: 0, col_filters: [] }, ncConstant: "c" });
    await changePopulateFrom(ctx, FROM_COLUMNS);
    expect(get(ctx)).toMatchObject({ ncSourceInfo: null, ncConstant: "" });
    set(ctx, { ncConstant: "c" });
    await changePopulateFrom(ctx, null);
    expect(get(ctx)).toMatchObject({ ncSourceInfo: null, ncConstant: "c" });
    expect(fetchColumnInfo).not.toHaveBeenCalled();
  });
});

describe("filters head reset", () => {
  it("empties form and list, closes the save panel and applies the selection", async () => {
    set(ctx, { selectedCols: ["City", "Name"] });
    form("is in", "a", "None");
    addFilter(ctx);
    set(ctx, { filterSaveOpen: true });
    await resetFilters(ctx);
    expect(get(ctx)).toMatchObject({ filterList: [], filterColumn: null, filterSaveOpen: false });
    expect(applySelection).toHaveBeenCalledWith(ctx, ["City", "Name"]);
  });
});

describe("selection reset", () => {
  it("asks first when there are recipes, else resets at once", () => {
    requestSelectionReset(ctx);
    expect(resetSelection).toHaveBeenCalledTimes(1);
    set(ctx, { recipes: [{ column: "A", value: "1" }] });
    requestSelectionReset(ctx);
    expect(resetSelection).toHaveBeenCalledTimes(1);
    expect(get(ctx).resetWarningOpen).toBe(true);
  });
});

describe("saving a filter set", () => {
  it("asks for columns when there is nothing to save", async () => {
    await saveFilterSet(ctx);
    expect(requests).toEqual([]);
    expect(get(ctx).toastMessage).toBe("message.setColumn ");
  });

  it("sends the list, the named recipes and the sheet; shows the saved name", async () => {
    set(ctx, { selectedCols: ["Name"] });
    form("is in", "a", "None");
    addFilter(ctx);
    set(ctx, {
      filterSaveOpen: true,
      filterSetName: "  q1  ",
      activeSheet: "Sheet2",
      recipes: [{ column: "A", value: "1" }, { column: "", value: "2" }],
    });
    replies.push({ status: "ok", message: "Filters are saved: q1.json", file_path: "/x/filters/q1.json" });
    await saveFilterSet(ctx);
    expect(requests).toEqual([
      {
        save_filter_set: get(ctx).filterList,
        file_name: "q1",
        newcolumns_set: [{ column: "A", value: "1" }],
        sheet_name: "Sheet2",
      },
    ]);
    expect(get(ctx).toastMessage).toBe("message.Filters are saved :  q1.json");
    expect(get(ctx)).toMatchObject({ filterSetName: "", filterSaveOpen: false });
  });

  it("uses the default name, leaves out an empty sheet, and keeps the panel open on a failure", async () => {
    set(ctx, { recipes: [{ column: "A", value: "1" }], filterSaveOpen: true, filterSetName: "x" });
    replies.push({ status: "500", message: "Error: disk full" });
    await saveFilterSet(ctx);
    expect(requests[0]).toEqual({ save_filter_set: [], file_name: "x", newcolumns_set: [{ column: "A", value: "1" }] });
    // The refusal says why, and the name stays for correcting.
    expect(get(ctx)).toMatchObject({ filterSaveOpen: true, filterSetName: "x", toastMessage: "Error: disk full" });
    set(ctx, { filterSetName: " " });
    replies.push({ status: "ok", message: "odd" });
    await saveFilterSet(ctx);
    expect(requests[1].file_name).toBe("my_filter");
    expect(get(ctx).toastMessage).toBe("message.odd : ");
  });
});
