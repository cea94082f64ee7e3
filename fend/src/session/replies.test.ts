import { describe, expect, it } from "vitest";
import { readColumns, readLoaded, readNewColumn, readSlice } from "./replies";

describe("reply readers", () => {
  it("take members of the right type and read the rest as empty", () => {
    expect(readLoaded({ status: "ok", stats: [3, "2"], columns: ["a", 1], data_preview: [], sheet_names: "S1", active_sheet: 7 })).toEqual({
      stats: [3],
      preview: null,
      columns: ["a"],
      sheetNames: [],
      activeSheet: "",
      settings: null,
    });
    expect(readSlice({ status: "ok", data_preview: { rows: [{ a: 1 }, null, "x"], start: "0" } })).toEqual({ rows: [{ a: 1 }], start: null, total: null });
    expect(readNewColumn({ status: "ok", new_col: 5 })).toEqual({ name: null, all: null });
  });

  it("tell a reply without columns from one with none", () => {
    expect(readColumns({ status: "ok" })).toBeNull();
    expect(readColumns({ status: "ok", columns: [] })).toEqual([]);
  });
});
