import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { PageCtxContext, usePage } from "../session/PageContext";
import { set } from "../session/pageStore";
import { TranslationProvider } from "../i18n/TranslationProvider";
import { testCtx } from "../testing/objectTestCtx";

const table = vi.hoisted(() => ({ broken: false }));
vi.mock("../preview/PreviewTable", () => ({
  default: function PreviewTable() {
    const mode = usePage((s) => s.rowMode);
    if (table.broken) throw new Error("cannot draw");
    return <p data-testid="preview-table">{mode}</p>;
  },
}));

import DataPanel from "./DataPanel";

afterEach(() => {
  cleanup();
  table.broken = false;
});

describe("the data panel's preview", () => {
  it("draws again, after a failure, for another file and for another view", () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const ctx = testCtx();
    set(ctx, { masterPath: "/d/a.csv" });
    table.broken = true;
    render(
      <TranslationProvider>
        <PageCtxContext.Provider value={ctx}>
          <DataPanel />
        </PageCtxContext.Provider>
      </TranslationProvider>,
    );
    expect(screen.getByTestId("panel-failed")).toBeTruthy();
    expect(screen.queryByTestId("preview-table")).toBeNull();

    table.broken = false;
    act(() => set(ctx, { masterPath: "/d/b.csv" }));
    expect(screen.getByTestId("preview-table")).toBeTruthy();
    expect(screen.queryByTestId("panel-failed")).toBeNull();

    table.broken = true;
    act(() => set(ctx, { rowMode: "head" }));
    expect(screen.getByTestId("panel-failed")).toBeTruthy();
    table.broken = false;
    act(() => set(ctx, { previewView: "grouped" }));
    expect(screen.getByTestId("preview-table")).toBeTruthy();
    logged.mockRestore();
  });
});
