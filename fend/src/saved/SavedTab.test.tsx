import { afterEach, describe, expect, it, vi } from "vitest";
import { createGateway } from "../session/gateway";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";

const shell = vi.hoisted(() => ({ sizes: [] as [number, number][] }));
vi.mock("../native/shell", () => ({
  inShell: () => false,
  osType: () => "linux",
  setWindowSize: async (w: number, h: number) => {
    shell.sizes.push([w, h]);
  },
  shellOpen: async () => undefined,
}));

import SavedTab from "./SavedTab";
import { PageCtxContext } from "../session/PageContext";
import { TranslationProvider } from "../i18n/TranslationProvider";
import { createPageStore, get, set, type PageCtx } from "../session/pageStore";
import type { Request } from "../native/backend";

afterEach(() => {
  cleanup();
  shell.sizes = [];
});

const F = "/d/Tavlin/filters/";

function mount() {
  const sent: Request[] = [];
  const ctx: PageCtx = {
    store: createPageStore(),
    gateway: createGateway(async (req) => {
      sent.push(req);
      if ("rename_filter_file" in req) return { status: "500", message: "A filter with that name already exists" };
      return { status: "ok", files: [] };
    }),
    t: (k) => k,
  };
  set(ctx, {
    activeTab: "saved",
    filterSets: [{ name: `${F}alpha.json`, created_at: 1, data: { header_row: 0, sel_cols: ["a"], filter_sets: [], new_cols: [] } }],
  });
  render(
    <TranslationProvider>
      <PageCtxContext.Provider value={ctx}>
        <SavedTab edit={async () => undefined} />
      </PageCtxContext.Provider>
    </TranslationProvider>,
  );
  return { ctx, sent };
}

const flush = () => act(async () => {});

describe("SavedTab", () => {
  it("a click on the head expands the entry; the rename button does not", async () => {
    const { ctx } = mount();
    fireEvent.click(screen.getByTitle(`${F}alpha.json`));
    expect(get(ctx).expanded).toEqual([`${F}alpha.json`]);
    expect(screen.getByText("COLUMNS")).toBeTruthy();
    fireEvent.click(screen.getByTitle("Rename Filter"));
    expect(get(ctx).expanded).toEqual([`${F}alpha.json`]);
    expect((screen.getByLabelText("New name") as HTMLInputElement).value).toBe("alpha");
  });

  it("rename field: keys and clicks stay in it, Escape then blur sends nothing, a failure keeps it open", async () => {
    const { ctx, sent } = mount();
    fireEvent.click(screen.getByTitle("Rename Filter"));
    const field = () => screen.queryByLabelText("New name") as HTMLInputElement | null;
    fireEvent.click(field()!);
    expect(get(ctx).expanded).toEqual([]);

    fireEvent.change(field()!, { target: { value: "beta" } });
    fireEvent.keyDown(field()!, { key: "Escape" });
    fireEvent.blur(document.body);
    await flush();
    expect(field()).toBeNull();
    expect(sent).toEqual([]);

    fireEvent.click(screen.getByTitle("Rename Filter"));
    fireEvent.change(field()!, { target: { value: "beta" } });
    fireEvent.keyDown(field()!, { key: "Enter" });
    await flush();
    expect(sent).toEqual([{ rename_filter_file: `${F}alpha.json`, new_file_name: "beta" }]);
    expect(field()?.value).toBe("beta");
    expect(get(ctx).toastMessage).toBe("A filter with that name already exists ");
  });

  it("in quick mode the window follows the expanded entries", async () => {
    const { ctx } = mount();
    act(() => set(ctx, (s) => ({ ui: { ...s.ui, quick_mode: true } })));
    await flush();
    fireEvent.click(screen.getByTitle(`${F}alpha.json`));
    await flush();
    fireEvent.click(screen.getByTitle(`${F}alpha.json`));
    await flush();
    expect(shell.sizes).toEqual([
      [620, 240],
      [620, 560],
      [620, 240],
    ]);
  });
});
