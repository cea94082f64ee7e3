import { describe, expect, it, vi } from "vitest";
import { get, set } from "../session/pageStore";
import { previewOf } from "../testing/previewFixture";
import { fail, ok, testCtx } from "../testing/testCtx";
import { saveView } from "./save";
import { saveProject } from "./project";

vi.mock("./project", () => ({ saveProject: vi.fn(async () => undefined) }));

describe("saving the view", () => {
  it.each([
    ["default name beside the master", "", "csv", "filtered", '{"save_current_file":"/d/sales.csv","new_file_name":"sales_flt.csv","preview_view":"filtered"}'],
    ["typed name and type, grouped", "out", "xlsx", "grouped", '{"save_current_file":"/d/sales.csv","new_file_name":"out.xlsx","preview_view":"grouped"}'],
  ] as const)("%s", async (_, saveName, saveType, view, request) => {
    const ctx = testCtx({ save_current_file: ok({ message: "File saved", saved_path: "/d/sales_flt_1.csv" }) });
    set(ctx, { masterPath: "/d/sales.csv", saveName, saveType, previewView: view, preview: previewOf(3) });
    await saveView(ctx);
    expect(ctx.sent).toEqual([request]);
    expect(get(ctx).toastMessage).toBe("t(message.fileSavedAs): sales_flt_1.csv");
  });

  it("type tvl saves a project named after the master, and nothing else", async () => {
    const ctx = testCtx();
    set(ctx, { masterPath: "/d/sales.csv", saveType: "tvl", preview: previewOf(3) });
    await saveView(ctx);
    expect(saveProject).toHaveBeenCalledWith(ctx, "sales_flt.tvl");
    expect(ctx.sent).toEqual([]);
  });

  it("sends nothing without columns in the preview, and shows a refusal looked up", async () => {
    const ctx = testCtx({ save_current_file: fail("No master file loaded") });
    set(ctx, { masterPath: "/d/sales.csv", preview: { columns: [], rows: [] } });
    await saveView(ctx);
    expect(ctx.sent).toEqual([]);
    set(ctx, { preview: previewOf(2) });
    await saveView(ctx);
    expect(get(ctx).toastMessage).toBe("t(message.No master file loaded)");
  });
});
