import { describe, expect, it, vi } from "vitest";
import { canReach, openSupport } from "./support";

describe("contact support", () => {
  it.each([
    ["https://support.tavlin.invalid", false],
    ["https://help.example/x", false],
    ["https://a.test", false],
    ["http://localhost", false],
    ["not a url", false],
    ["https://support.example.org/help", true],
  ])("%s can be reached: %s", (address, reachable) => expect(canReach(address)).toBe(reachable));

  it("opens a reachable address; an unreachable one, a failed open or no shell says to look elsewhere", async () => {
    const open = vi.fn(async () => undefined);
    expect(await openSupport("https://support.example.org", open)).toBe(true);
    expect(await openSupport("https://support.tavlin.invalid", open)).toBe(false);
    expect(open).toHaveBeenCalledTimes(1);
    const broken = vi.fn(async () => Promise.reject(new Error("no browser")));
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await openSupport("https://support.example.org", broken)).toBe(false);
    expect(await openSupport("https://support.example.org", null)).toBe(false);
  });
});
