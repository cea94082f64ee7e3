import { describe, expect, it } from "vitest";
import { themeFor } from "./theme";

const at = (h: number, m: number) => new Date(2026, 0, 15, h, m);

describe("themeFor", () => {
  it.each([
    [true, false, at(19, 59), "light"],
    [true, false, at(20, 0), "dark"],
    [true, false, at(23, 59), "dark"],
    [true, false, at(5, 59), "dark"],
    [true, false, at(6, 0), "light"],
    [true, true, at(12, 0), "light"],
    [false, true, at(12, 0), "dark"],
    [false, false, at(22, 0), "light"],
  ])("auto %s, dark %s at %s -> %s", (auto_mode, dark_mode, now, theme) => {
    expect(themeFor({ auto_mode, dark_mode }, now)).toBe(theme);
  });
});
