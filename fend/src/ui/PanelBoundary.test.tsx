import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import PanelBoundary from "./PanelBoundary";

afterEach(cleanup);

function Broken(): never {
  throw new Error("no name");
}

describe("PanelBoundary", () => {
  it("shows its message in place of a panel that throws, and the panels beside it stay", () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <div>
        <PanelBoundary message="This panel could not be shown">
          <Broken />
        </PanelBoundary>
        <PanelBoundary message="unused">
          <p>still here</p>
        </PanelBoundary>
      </div>,
    );
    expect(screen.getByRole("alert").textContent).toBe("This panel could not be shown");
    expect(screen.getByText("still here")).toBeTruthy();
    logged.mockRestore();
  });
});
