import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import Toast from "./Toast";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const box = () => screen.queryByRole("status");
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe("Toast", () => {
  it("shows at once, fades from 2700 ms and is gone at 3000 ms", () => {
    render(<Toast message="File saved" />);
    expect(box()?.textContent).toBe("File saved");
    advance(2699);
    expect(box()?.className).not.toMatch(/fading/);
    advance(1);
    expect(box()?.className).toMatch(/fading/);
    advance(299);
    expect(box()).not.toBeNull();
    advance(1);
    expect(box()).toBeNull();
  });

  it("a new message restarts both times", () => {
    const { rerender } = render(<Toast message="one" />);
    advance(2800);
    rerender(<Toast message="two" />);
    expect(box()?.textContent).toBe("two");
    expect(box()?.className).not.toMatch(/fading/);
    advance(2699);
    expect(box()).not.toBeNull();
    expect(box()?.className).not.toMatch(/fading/);
    advance(301);
    expect(box()).toBeNull();
  });

  it("an empty message shows nothing, the same text again shows no second time", () => {
    const { rerender } = render(<Toast message="" />);
    expect(box()).toBeNull();
    rerender(<Toast message="same" />);
    advance(3000);
    rerender(<Toast message="same" />);
    expect(box()).toBeNull();
  });
});
