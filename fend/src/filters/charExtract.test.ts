// @vitest-environment node
import { describe, expect, it } from "vitest";
import { validateCharExtract } from "./charExtract";

describe("validateCharExtract", () => {
  it.each([
    ["last:5, first:2", "last:5, first:2", 5],
    ["First : 5, 마지막:2", "first:5, last:2", 5],
    ["  처음:3 ,, 오른쪽:-1,", "first:3, right:-1", 3],
    ["시작:1, 왼쪽:2, 끝:3", "start:1, left:2, last:3", 1],
    ["BEGIN:10,end:0", "begin:10, end:0", 10],
  ])("accepts %j as %j", (input, normalised, number) => {
    expect(validateCharExtract(input)).toEqual({ isValid: true, keyword: normalised, number });
  });

  it.each([
    ["middle:3"],
    ["a:b:c"],
    ["first:1.5"],
    ["-3"],
    ["first:"],
    ["first:5, last"],
    ["first:+5"],
    [", ,"],
    ["가운데:2"],
  ])("refuses %j", (input) => {
    expect(validateCharExtract(input)).toEqual({ isValid: false, errorKey: "message.CharacterExtractInvalid" });
  });

  it.each([[""], ["   "]])("asks for a value when given %j", (input) => {
    expect(validateCharExtract(input)).toEqual({ isValid: false, errorKey: "message.EnterValue" });
  });
});
