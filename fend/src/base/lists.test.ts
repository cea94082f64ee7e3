import { describe, expect, it } from "vitest";
import { moveItem, toggleItem } from "./lists";

describe("moveItem", () => {
  it.each([
    [0, 2, ["b", "c", "a"]],
    [2, 0, ["c", "a", "b"]],
    [1, 1, ["a", "b", "c"]],
    [0, 5, ["a", "b", "c"]],
  ])("move %i -> %i", (from, to, expected) => expect(moveItem(["a", "b", "c"], from, to)).toEqual(expected));
});

describe("toggleItem", () => {
  it.each([
    [["a", "b"], "c", ["a", "b", "c"]],
    [["a", "b", "c"], "b", ["a", "c"]],
    [[], "a", ["a"]],
  ])("%j toggling %s", (list, item, expected) => expect(toggleItem(list, item)).toEqual(expected));
});
