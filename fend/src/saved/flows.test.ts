import { beforeEach, describe, expect, it, vi } from "vitest";
import { createGateway } from "../session/gateway";
import { createPageStore, get, set, type PageCtx } from "../session/pageStore";
import type { Reply, Request } from "../native/backend";
import type { SavedEntry } from "../model/savedState";
import { fakeCtx } from "../testing/testCtx";
import { fakeProcessor, table } from "../testing/fakeProcessor";
import { loadMasterFile } from "../session/flows";
import { editFilterSet } from "../workflows/savedSets";

const shell = vi.hoisted(() => ({
  os: "linux",
  sizes: [] as [number, number][],
  restored: 0,
  opened: [] as string[],
}));
vi.mock("../native/shell", () => ({
  osType: () => shell.os,
  setWindowSize: async (w: number, h: number) => {
    shell.sizes.push([w, h]);
  },
  restoreWindowSize: async () => {
    shell.restored += 1;
  },
  shellOpen: async (target: string) => {
    shell.opened.push(target);
  },
}));

import {
  leaveQuickMode,
  cancelRename,
  deleteFilterSet,
  leaveRenameField,
  openSavedTab,
  openSetFolder,
  quickApplySave,
  renameSavedSet,
  setQuickWindowSize,
  startRename,
} from "./flows";

const F = "/d/Tavlin/filters/";
const G = "/d/Tavlin/groups/";

type Answer = Reply | ((req: Request) => Reply | undefined);

/** A page context whose processor answers by action key and records every request. */
function page(answers: Record<string, Answer>) {
  const sent: Request[] = [];
  const backend = async (req: Request) => {
    sent.push(req);
    const a = answers[Object.keys(req)[0]];
    return typeof a === "function" ? a(req) : a;
  };
  const ctx: PageCtx = { store: createPageStore(), gateway: createGateway(backend), t: (k) => `<${k}>` };
  return { ctx, sent };
}

const filterList = {
  status: "ok",
  files: [
    { name: `${F}b.json`, created_at: 2, data: { header_row: 0 } },
    { name: `${F}a.json`, created_at: 1, data: { header_row: 0 } },
  ],
};
const groupList = { status: "ok", files: [{ name: `${G}g.json`, created_at: 3, data: { group_by: ["x"] } }] };

beforeEach(() => {
  shell.os = "linux";
  shell.sizes = [];
  shell.opened = [];
});

describe("openSavedTab", () => {
  it("loads both lists, sorted, and picks the first filter set as listed", async () => {
    const { ctx, sent } = page({ saved_file_list: filterList, saved_group_list: groupList });
    await openSavedTab(ctx);
    expect(sent).toEqual([{ saved_file_list: "file_list" }, { saved_group_list: "file_list" }]);
    const s = get(ctx);
    expect(s.activeTab).toBe("saved");
    expect(s.filterSets.map((e) => e.name)).toEqual([`${F}a.json`, `${F}b.json`]);
    expect(s.quickSetPath).toBe(`${F}b.json`);
  });

  it("falls back to the first group set, and a failed listing is shown", async () => {
    const { ctx } = page({ saved_file_list: { status: "500", message: "boom" }, saved_group_list: groupList });
    await openSavedTab(ctx);
    expect(get(ctx).quickSetPath).toBe(`${G}g.json`);
    expect(get(ctx).toastMessage).toBe("<message.boom>");
  });
});

describe("rename", () => {
  const entry = { kind: "filter" as const, name: `${F}a.json`, entry: { name: `${F}a.json` } };

  async function renamed(text: string, answers: Record<string, Answer> = {}) {
    const p = page({ rename_filter_file: { status: "ok", message: "renamed successfully", file_path: `${F}${text}.json` }, saved_file_list: filterList, ...answers });
    startRename(p.ctx, entry);
    set(p.ctx, { renameText: text, expanded: [`${F}a.json`, `${F}b.json`] });
    await renameSavedSet(p.ctx);
    return p;
  }

  it("starts with the base name", () => {
    const { ctx } = page({});
    startRename(ctx, entry);
    expect(get(ctx)).toMatchObject({ renameTarget: { path: `${F}a.json`, kind: "filter" }, renameText: "a", renameCancelled: false });
  });

  it("commits once; the blur after success sends nothing", async () => {
    const { ctx, sent } = await renamed("new");
    expect(sent).toEqual([{ rename_filter_file: `${F}a.json`, new_file_name: "new" }, { saved_file_list: "file_list" }]);
    expect(get(ctx)).toMatchObject({
      renameTarget: null,
      renameText: "",
      quickSetPath: `${F}new.json`,
      toastMessage: "renamed successfully ",
      expanded: [`${F}new.json`, `${F}b.json`],
    });
    await renameSavedSet(ctx); // blur
    expect(sent).toHaveLength(2);
  });

  it.each(["", "   ", "a", " a "])("text %j closes the field without a request", async (text) => {
    const { ctx, sent } = await renamed(text);
    expect(sent).toEqual([]);
    expect(get(ctx).renameTarget).toBeNull();
  });

  it("Escape then blur sends nothing", async () => {
    const { ctx, sent } = page({});
    startRename(ctx, entry);
    set(ctx, { renameText: "other" });
    cancelRename(ctx);
    await renameSavedSet(ctx);
    expect(sent).toEqual([]);
    expect(get(ctx).renameCancelled).toBe(false);
  });

  it("a failure keeps the field open once with the text: Enter retries, leaving it cancels", async () => {
    const { ctx, sent } = await renamed("b", { rename_filter_file: { status: "500", message: "A filter with that name already exists" } });
    expect(sent).toHaveLength(1);
    expect(get(ctx)).toMatchObject({ renameTarget: { path: `${F}a.json` }, renameText: "b", renameRefused: "b", toastMessage: "A filter with that name already exists " });
    await renameSavedSet(ctx); // Enter
    expect(sent).toHaveLength(2);
    await leaveRenameField(ctx); // a click elsewhere
    expect(sent).toHaveLength(2);
    expect(get(ctx)).toMatchObject({ renameTarget: null, renameText: "", renameRefused: null });
  });

  it("a name corrected after a refusal is sent when the field is left", async () => {
    const { ctx, sent } = await renamed("b", { rename_filter_file: { status: "500", message: "A filter with that name already exists" } });
    set(ctx, { renameText: "c" });
    await leaveRenameField(ctx);
    expect(sent).toEqual([
      { rename_filter_file: `${F}a.json`, new_file_name: "b" },
      { rename_filter_file: `${F}a.json`, new_file_name: "c" },
    ]);
    // Refused again: the field stays open with the new text, and leaving it unchanged now cancels.
    expect(get(ctx)).toMatchObject({ renameTarget: { path: `${F}a.json` }, renameRefused: "c" });
    await leaveRenameField(ctx);
    expect(sent).toHaveLength(2);
    expect(get(ctx).renameTarget).toBeNull();
  });

  it("a group set is renamed with its own request", async () => {
    const { ctx, sent } = page({ rename_group_file: { status: "ok", message: "renamed successfully", file_path: `${G}h.json` }, saved_group_list: groupList });
    startRename(ctx, { kind: "group", name: `${G}g.json`, entry: {} });
    set(ctx, { renameText: "h" });
    await renameSavedSet(ctx);
    expect(sent).toEqual([{ rename_group_file: `${G}g.json`, new_file_name: "h" }, { saved_group_list: "file_list" }]);
  });
});

describe("delete", () => {
  it("shows the processor's message looked up and reloads; a deleted quick set is chosen again", async () => {
    const { ctx, sent } = page({
      delete_filter_file: { status: "ok", message: "file is not found" },
      saved_file_list: { status: "ok", files: [filterList.files[1]] },
    });
    set(ctx, { quickSetPath: `${F}b.json`, expanded: [`${F}b.json`] });
    await deleteFilterSet(ctx, filterList.files[0]);
    expect(get(ctx).expanded).toEqual([]);
    expect(sent).toEqual([{ delete_filter_file: `${F}b.json` }, { saved_file_list: "file_list" }]);
    expect(get(ctx).toastMessage).toBe("<message.file is not found>");
    expect(get(ctx).quickSetPath).toBe(`${F}a.json`);
  });
});

describe("quickApplySave", () => {
  const loaded = (ctx: PageCtx, quick: string, sets: SavedEntry[]) =>
    set(ctx, { masterPath: "/data/Sales Q1.xlsx", quickSetPath: quick, filterSets: sets, quickSaveType: "xlsx" });

  it("sends the set, the default name and the master path", async () => {
    const { ctx, sent } = page({ quick_filter_apply_save: { status: "ok", message: "File saved", saved_path: "/data/Sales Q1_flt_1.xlsx" } });
    loaded(ctx, `${F}a.json`, filterList.files);
    await quickApplySave(ctx);
    expect(JSON.stringify(sent[0])).toBe(
      JSON.stringify({ quick_filter_apply_save: `${F}a.json`, new_file_name: "Sales Q1_flt.xlsx", saving_folder: "/data/Sales Q1.xlsx" }),
    );
    expect(get(ctx).toastMessage).toBe("<message.fileSavedAs>: Sales Q1_flt_1.xlsx");
  });

  it("names the new columns the processor passed over beside the saved file", async () => {
    const { ctx } = page({
      quick_filter_apply_save: { status: "ok", message: "New column skipped, its condition deletes rows: flag, dup", saved_path: "/data/Sales Q1_flt.xlsx" },
    });
    loaded(ctx, `${F}a.json`, filterList.files);
    await quickApplySave(ctx);
    expect(get(ctx).toastMessage).toBe("<message.fileSavedAs>: Sales Q1_flt.xlsx (<message.recipeSkipped>: flag, dup)");
  });

  it("uses the quick save name as typed", async () => {
    const { ctx, sent } = page({ quick_filter_apply_save: { status: "500", message: "Columns does not match!" } });
    loaded(ctx, `${F}a.json`, filterList.files);
    set(ctx, { quickSaveName: "out", quickSaveType: "csv" });
    await quickApplySave(ctx);
    expect(sent[0].new_file_name).toBe("out.csv");
    expect(get(ctx).toastMessage).toBe("<message.Columns does not match!>");
  });

  it.each<[string, string, SavedEntry[], string]>([
    ["no file", "", filterList.files, "<message.selectFile>"],
    ["no set chosen", `${F}a.json`, [], "<message.selectFilter>"],
    ["unreadable set", `${F}a.json`, [{ name: `${F}a.json`, data: { error: "expected value at line 1" } }], "<message.checkFile>"],
  ])("%s sends nothing", async (what, quick, sets, message) => {
    const { ctx, sent } = page({});
    loaded(ctx, quick, sets);
    if (what === "no file") set(ctx, { masterPath: "" });
    if (what === "no set chosen") set(ctx, { quickSetPath: "" });
    await quickApplySave(ctx);
    await quickApplySave(ctx);
    expect(sent).toEqual([]);
    expect(get(ctx).toastMessage).toBe(`${message}!`); // marked, so the second shows again
  });
});

describe("window and folders", () => {
  it.each([
    ["linux", undefined, 240],
    ["macos", undefined, 250],
    ["windows", undefined, 237],
    ["macos", 560, 560],
  ])("%s with %s", async (os, height, expected) => {
    shell.os = os;
    await setQuickWindowSize(page({}).ctx, height);
    expect(shell.sizes).toEqual([[620, expected]]);
  });

  it("leaving quick mode asks the window back to its own size", async () => {
    shell.restored = 0;
    await leaveQuickMode(page({}).ctx);
    expect(shell.restored).toBe(1);
  });

  it("opens the folder of the first set, never the file", async () => {
    const { ctx } = page({});
    set(ctx, { groupSets: [{ name: `${G}g.json` }] });
    await openSetFolder(ctx, "group");
    await openSetFolder(ctx, "filter"); // none: nothing opened
    expect(shell.opened).toEqual(["/d/Tavlin/groups"]);
  });
});

// Against the processor stand-in: a refused rename never traps the user.
describe("a refused rename", () => {
  it("leaving the field after the refusal cancels it without a request, and Edit on another set works", async () => {
    const fake = fakeProcessor({
      files: { "/d/s.csv": table(["a", "b"], [1, 2]) },
      filterSets: { [`${F}a.json`]: { sel_cols: ["a"] }, [`${F}b.json`]: { sel_cols: ["b"] } },
    });
    const ctx = fakeCtx(fake);
    await loadMasterFile(ctx, "/d/s.csv");
    await openSavedTab(ctx);
    startRename(ctx, { kind: "filter", name: `${F}a.json`, entry: {} });
    set(ctx, { renameText: "b" });
    await leaveRenameField(ctx); // the first click elsewhere commits
    await fake.drain();
    expect(get(ctx)).toMatchObject({ renameTarget: { path: `${F}a.json` }, renameRefused: "b" });
    expect(get(ctx).toastMessage.trim()).toBe("A filter with that name already exists");

    const sent = fake.sent.length;
    await leaveRenameField(ctx); // the next one cancels
    expect(fake.sent.length).toBe(sent);
    expect(get(ctx).renameTarget).toBeNull();
    expect(ctx.gateway.state.getState().working).toBe(0);

    await editFilterSet(ctx, { name: `${F}b.json`, data: { sel_cols: ["b"] } });
    await fake.drain();
    expect(fake.sent.slice(sent).map((r) => Object.keys(JSON.parse(r))[0])).toContain("selected_columns");
    expect(get(ctx).selectedCols).toEqual(["b"]);
    expect(Object.keys(fake.filterSets).sort()).toEqual([`${F}a.json`, `${F}b.json`]);
  });
});
