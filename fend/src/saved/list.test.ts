import { describe, expect, it } from "vitest";
import {
  nextSort,
  pickQuickSet,
  quickHeight,
  quickSizeWanted,
  sortByFileName,
  sortInfo,
  visibleEntries,
} from "./list";
import type { SavedEntry, SortKey } from "../model/savedState";
import { baseName } from "../base/paths";

const F = "/home/u/.local/share/Tavlin/filters/";
const G = "/home/u/.local/share/Tavlin/groups/";

// Filter sets as the processor lists them (folder order), and group sets.
const filters: SavedEntry[] = [
  { name: `${F}zeta.json`, created_at: 300, data: {} },
  { name: `${F}alpha.json`, created_at: 100, data: {} },
  { name: `${F}Mid.json`, data: {} }, // no created_at: counts as 0
];
const groups: SavedEntry[] = [
  { name: `${G}beta.json`, created_at: 200, data: {} },
  { name: `${G}alpha.json`, created_at: 300, data: {} },
];

const names = (list: { kind: string; name: string }[]) => list.map((e) => `${e.kind[0]}:${baseName(e.name)}`);

describe("sort button", () => {
  it("steps through the seven orders and returns to the first", () => {
    const seen: SortKey[] = [];
    let key: SortKey = "none";
    for (let i = 0; i < 8; i++) {
      seen.push(key);
      key = nextSort(key);
    }
    expect(seen).toEqual(["none", "nameAsc", "nameDesc", "createdAsc", "createdDesc", "filtersFirst", "groupsFirst", "none"]);
  });

  it("labels", () => {
    expect(sortInfo("createdDesc")).toMatchObject({ long: "Created newest first", short: "Newest" });
    expect(sortInfo("nameDesc")).toMatchObject({ long: "Name Z → A", short: "Z-A" });
  });
});

describe("visibleEntries", () => {
  const sortedFilters = sortByFileName(filters);
  const sortedGroups = sortByFileName(groups);

  it("keeps each kind sorted by file name in the locale's order", () => {
    expect(sortedFilters.map((e) => baseName(e.name!))).toEqual(["alpha", "Mid", "zeta"]);
  });

  it.each<[SortKey, string[]]>([
    ["none", ["f:alpha", "f:Mid", "f:zeta", "g:alpha", "g:beta"]],
    ["filtersFirst", ["f:alpha", "f:Mid", "f:zeta", "g:alpha", "g:beta"]],
    ["groupsFirst", ["g:alpha", "g:beta", "f:alpha", "f:Mid", "f:zeta"]],
    // equal names keep the filter set first (stable)
    ["nameAsc", ["f:alpha", "g:alpha", "g:beta", "f:Mid", "f:zeta"]],
    ["nameDesc", ["f:zeta", "f:Mid", "g:beta", "f:alpha", "g:alpha"]],
    ["createdAsc", ["f:Mid", "f:alpha", "g:beta", "f:zeta", "g:alpha"]],
    ["createdDesc", ["f:zeta", "g:alpha", "g:beta", "f:alpha", "f:Mid"]],
  ])("order %s", (key, expected) => {
    expect(names(visibleEntries(sortedFilters, sortedGroups, "", key))).toEqual(expected);
  });

  it.each([
    ["json", 5], // the extension is part of the name searched
    ["ALP", 2],
    ["mid", 1],
    ["groups", 0], // the folder is not searched
  ])("search %s", (search, count) => {
    expect(visibleEntries(sortedFilters, sortedGroups, search, "none")).toHaveLength(count);
  });

  it("leaves out entries without a name", () => {
    const list = visibleEntries([{ created_at: 1 }, { name: "" }, ...filters], [], "", "none");
    expect(list).toHaveLength(3);
  });
});

describe("pickQuickSet", () => {
  it.each<[SavedEntry[], SavedEntry[], string, string]>([
    // the first filter set as received, not as sorted
    [filters, groups, "", `${F}zeta.json`],
    [[], sortByFileName(groups), "", `${G}alpha.json`],
    [[], [], "/kept.json", "/kept.json"],
  ])("%#", (f, g, current, expected) => {
    expect(pickQuickSet(f, g, current)).toBe(expected);
  });
});

describe("quick window", () => {
  it.each([
    ["linux", 240],
    ["macos", 250],
    ["windows", 237],
    ["", 240],
  ])("default height on %s", (os, h) => {
    expect(quickHeight(os)).toBe(h);
  });

  it.each<[boolean, "filters" | "group" | "saved", number, number | null | undefined]>([
    [true, "saved", 0, null],
    [true, "saved", 2, 560],
    [true, "filters", 1, undefined],
    [false, "saved", 1, undefined],
  ])("quick %s on %s with %i expanded", (quick, tab, n, wanted) => {
    expect(quickSizeWanted(quick, tab, n)).toBe(wanted);
  });
});
