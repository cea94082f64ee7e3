import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { TranslationProvider } from "../i18n/TranslationProvider";
import ResetWarning from "./ResetWarning";

afterEach(cleanup);

function show(count: number) {
  const onCancel = vi.fn();
  const onConfirm = vi.fn();
  render(
    <TranslationProvider>
      <ResetWarning open count={count} onCancel={onCancel} onConfirm={onConfirm} />
    </TranslationProvider>,
  );
  return { onCancel, onConfirm };
}

describe("ResetWarning", () => {
  it.each([
    [1, "1 created new column will be deleted."],
    [2, "2 created new columns will be deleted."],
    [0, "0 created new columns will be deleted."],
  ])("%i recipes read %s", (count, line) => {
    show(count);
    expect(screen.getByText(line)).toBeTruthy();
  });

  it("focuses No; a press on the backdrop cancels, Yes confirms", () => {
    const { onCancel, onConfirm } = show(1);
    const no = screen.getByRole("button", { name: "No" });
    expect(document.activeElement).toBe(no);
    fireEvent.mouseDown(screen.getByRole("alertdialog"));
    expect(onCancel).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByRole("alertdialog").parentElement!);
    expect(onCancel).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Yes, reset" }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });

  it("Escape cancels", () => {
    const { onCancel, onConfirm } = show(2);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
  });
});
