// Saved tab flows: listing, renaming and deleting saved sets, replaying one on
// the loaded file, quick apply and the quick-mode window.
import { get, set, type PageCtx } from "../main/pageStore";
import { isFailure, isOk, type Reply, type Request } from "../native/backend";
import { osType, setWindowSize } from "../native/shell";
import { tookHeaderRow } from "../session/results";
import { show, showLookedUp, showLookedUpMarked, showRawMarked } from "../main/messages";
import { applyFilterSet, applySelection, loadMasterFile, sendGrouping, sendNewColumn } from "../main/flows";
import { useSelectionStore } from "../main/selectionStore";
import { toggleItem } from "../main/lists";
import { isObj, objOf, objects, texts, withIds, type Obj } from "../main/values";
import type { FilterEntry, Recipe } from "../filters/state";
import { storedGrouping } from "../group/requests";
import { headerRowRequest } from "../main/requests";
import type { SavedEntry } from "./state";
import { baseName, fileStem, isProjectPath, lastComponent } from "../main/paths";
import { openFolderOf } from "../main/openFolder";
import {
  pickQuickSet,
  QUICK_WIDTH,
  quickHeight,
  sortByFileName,
  type ListedEntry,
  type SetKind,
} from "./list";

/** The set's JSON object when it can be replayed (not missing, not an unreadable file). */
function usableData(entry: SavedEntry): Obj | undefined {
  const d: unknown = entry.data;
  return isObj(d) && !("error" in d) ? d : undefined;
}

async function loadList(ctx: PageCtx, kind: SetKind): Promise<SavedEntry[] | undefined> {
  const reply = await ctx.gateway.send(kind === "filter" ? { saved_file_list: "file_list" } : { saved_group_list: "file_list" });
  if (!reply) return undefined;
  if (isFailure(reply)) {
    if (kind === "filter") showLookedUpMarked(ctx, reply.message);
    else showRawMarked(ctx, reply.message);
    return undefined;
  }
  const files = objects<SavedEntry>(reply.files);
  set(ctx, kind === "filter" ? { filterSets: sortByFileName(files) } : { groupSets: sortByFileName(files) });
  return files;
}

/** Lists the filter sets; answers them in the order the processor listed them. */
async function loadFilterSetList(ctx: PageCtx): Promise<SavedEntry[]> {
  return (await loadList(ctx, "filter")) ?? [];
}

/** Lists the group sets; answers the sorted list. */
async function loadGroupSetList(ctx: PageCtx): Promise<SavedEntry[]> {
  return (await loadList(ctx, "group")) ? get(ctx).groupSets : [];
}

/** Brings the Saved tab in and loads both lists. */
export async function openSavedTab(ctx: PageCtx): Promise<void> {
  set(ctx, { activeTab: "saved" });
  const filters = await loadFilterSetList(ctx);
  const groups = await loadGroupSetList(ctx);
  set(ctx, (s) => ({ quickSetPath: pickQuickSet(filters, groups, s.quickSetPath) }));
}

export function toggleExpanded(ctx: PageCtx, name: string): void {
  set(ctx, (s) => ({
    expanded: toggleItem(s.expanded, name),
  }));
}

// ---- rename ----

export function startRename(ctx: PageCtx, item: ListedEntry): void {
  set(ctx, { renameTarget: { path: item.name, kind: item.kind }, renameText: baseName(item.name), renameCancelled: false });
}

export function cancelRename(ctx: PageCtx): void {
  set(ctx, { renameCancelled: true, renameTarget: null, renameText: "" });
}

/**
 * Commits the rename field. The cancel flag makes the blur that follows an
 * Escape or a finished rename do nothing.
 */
export async function renameSavedSet(ctx: PageCtx): Promise<void> {
  const s = get(ctx);
  if (s.renameCancelled) {
    set(ctx, { renameCancelled: false });
    return;
  }
  const target = s.renameTarget;
  if (!target || s.renameBusy) return;
  const trimmed = s.renameText.trim();
  if (trimmed === "" || trimmed === baseName(target.path)) {
    cancelRename(ctx);
    return;
  }
  const request: Request =
    target.kind === "filter"
      ? { rename_filter_file: target.path, new_file_name: s.renameText }
      : { rename_group_file: target.path, new_file_name: s.renameText };
  set(ctx, { renameBusy: true });
  let reply: Reply | undefined;
  try {
    reply = await ctx.gateway.send(request);
  } finally {
    set(ctx, { renameBusy: false });
  }
  if (!reply) return;
  if (isFailure(reply)) {
    showRawMarked(ctx, reply.message);
    return;
  }
  if (!isOk(reply)) return;
  showRawMarked(ctx, reply.message);
  const path = typeof reply.file_path === "string" && reply.file_path !== "" ? reply.file_path : target.path;
  // An expanded set stays expanded under its new name.
  set(ctx, (now) => ({ quickSetPath: path, expanded: now.expanded.map((n) => (n === target.path ? path : n)) }));
  cancelRename(ctx);
  await loadList(ctx, target.kind);
}

// ---- delete ----

async function deleteSet(ctx: PageCtx, entry: SavedEntry, kind: SetKind): Promise<void> {
  if (typeof entry.name !== "string") return;
  const name = entry.name;
  const reply = await ctx.gateway.send(kind === "filter" ? { delete_filter_file: name } : { delete_group_file: name });
  if (!reply) return;
  if (isFailure(reply)) {
    if (kind === "filter") showLookedUp(ctx, reply.message);
    else showLookedUpMarked(ctx, reply.message);
    return;
  }
  showLookedUpMarked(ctx, reply.message);
  // A gone set is no longer expanded (the quick window counts expanded sets).
  set(ctx, (now) => ({ expanded: now.expanded.filter((n) => n !== name) }));
  const listed = await loadList(ctx, kind);
  // Quick apply on a vanished set would write an unfiltered copy: choose again.
  if (get(ctx).quickSetPath === name) {
    const s = get(ctx);
    const filters = kind === "filter" ? listed ?? s.filterSets : s.filterSets;
    set(ctx, { quickSetPath: pickQuickSet(filters, s.groupSets, "") });
  }
}

export const deleteFilterSet = (ctx: PageCtx, entry: SavedEntry): Promise<void> => deleteSet(ctx, entry, "filter");
export const deleteGroupSet = (ctx: PageCtx, entry: SavedEntry): Promise<void> => deleteSet(ctx, entry, "group");

// ---- replays ----

/** Header row of a set, when it has one: sent, and the columns taken. False ends the replay. */
async function replayHeaderRow(ctx: PageCtx, d: Obj): Promise<boolean> {
  if (typeof d.header_row !== "number") return true;
  const n = d.header_row;
  set(ctx, { headerRow: n });
  const reply = await ctx.gateway.send(headerRowRequest(n));
  if (!reply) return false;
  if (Array.isArray(reply.columns)) set(ctx, { columns: texts(reply.columns) });
  if (isOk(reply)) tookHeaderRow(ctx, reply);
  return true;
}

/** Sends each recipe in order; a refused one is shown and ends the replay (false). */
async function replayRecipes(ctx: PageCtx, recipes: Recipe[]): Promise<boolean> {
  for (const recipe of recipes) {
    const reply = await sendNewColumn(ctx, recipe);
    if (reply === undefined) return false;
    if (reply instanceof Error || isFailure(reply)) {
      showLookedUpMarked(ctx, reply.message);
      return false;
    }
    if (isOk(reply) && Array.isArray(reply.all_cols)) set(ctx, { columns: texts(reply.all_cols) });
  }
  return true;
}

/** Replays a filter set on the loaded file into the Filters tab. */
export async function editFilterSet(ctx: PageCtx, entry: SavedEntry): Promise<void> {
  const master = get(ctx).masterPath;
  if (!master) return;
  set(ctx, { activeTab: "filters" });
  const d = objOf(entry.data);
  if (typeof d.sheet_name === "string" && d.sheet_name !== "" && !isProjectPath(master)) {
    await loadMasterFile(ctx, master, d.sheet_name);
  }
  if (!(await replayHeaderRow(ctx, d))) return;
  const recipes = objects<Recipe>(d.new_cols);
  if (recipes.length > 0) {
    set(ctx, { recipes });
    if (!(await replayRecipes(ctx, recipes))) return;
  }
  const selection = texts(d.sel_cols);
  useSelectionStore.getState().setSelectedCols(selection);
  await applySelection(ctx, selection);
  const filters = withIds<FilterEntry>(d.filter_sets);
  if (filters.length > 0) {
    set(ctx, { filterList: filters });
    await applyFilterSet(ctx, filters);
  }
}

/** Replays a group set on the loaded file into the Group tab and groups it. */
export async function editGroupSet(ctx: PageCtx, entry: SavedEntry): Promise<void> {
  const master = get(ctx).masterPath;
  if (!master) return;
  const d = usableData(entry);
  if (!d) {
    showLookedUpMarked(ctx, "checkFile");
    return;
  }
  // Also for a project: the load refuses it quietly and the replay goes on.
  if (typeof d.sheet_name === "string" && d.sheet_name !== "") await loadMasterFile(ctx, master, d.sheet_name);
  if (!(await replayHeaderRow(ctx, d))) return;
  set(ctx, { activeTab: "group" });

  const { lists, request } = storedGrouping(d);
  const recipes = objects<Recipe>(d.new_cols);
  set(ctx, { ...lists, recipes });
  if (!(await replayRecipes(ctx, recipes))) return;

  if (await sendGrouping(ctx, request)) showRawMarked(ctx, "Group applied");
}

// ---- quick apply and quick mode ----

function findSet(ctx: PageCtx, path: string): SavedEntry | undefined {
  const s = get(ctx);
  return [...s.filterSets, ...s.groupSets].find((e) => e.name === path);
}

/** Applies the chosen set to the loaded file and saves the result beside it. */
export async function quickApplySave(ctx: PageCtx): Promise<void> {
  const s = get(ctx);
  const master = s.masterPath;
  if (!master) {
    showLookedUpMarked(ctx, "selectFile");
    return;
  }
  // Without a usable set the processor would write an unfiltered copy and call it saved.
  const chosen = s.quickSetPath ? findSet(ctx, s.quickSetPath) : undefined;
  if (!chosen) {
    showLookedUpMarked(ctx, "selectFilter");
    return;
  }
  if (!usableData(chosen)) {
    showLookedUpMarked(ctx, "checkFile");
    return;
  }
  const name = s.quickSaveName !== "" ? s.quickSaveName : `${fileStem(master)}_flt`;
  const reply = await ctx.gateway.send({
    quick_filter_apply_save: s.quickSetPath,
    new_file_name: `${name}.${s.quickSaveType}`,
    saving_folder: master,
  });
  if (!reply) return;
  if (isFailure(reply)) {
    showLookedUpMarked(ctx, reply.message);
    return;
  }
  if (!isOk(reply)) return;
  show(ctx, `${ctx.t("message.fileSavedAs")}: ${lastComponent(typeof reply.saved_path === "string" ? reply.saved_path : "")}`);
}

/** Sizes the window to the quick panel (620 wide) and centres it. */
export async function setQuickWindowSize(ctx: PageCtx, height?: number): Promise<void> {
  void ctx;
  try {
    await setWindowSize(QUICK_WIDTH, height ?? quickHeight(osType()));
  } catch (e) {
    console.error("window size:", e);
  }
}

/** Opens the folder that holds the first set of a sorted list (never the file itself). */
export async function openSetFolder(ctx: PageCtx, kind: SetKind): Promise<void> {
  const s = get(ctx);
  const first = (kind === "filter" ? s.filterSets : s.groupSets).find((e) => typeof e.name === "string");
  await openFolderOf(first?.name ?? "");
}

/**
 * Quick mode switched on (or on at start): the Saved tab and no column list.
 * The Saved tab sizes the window itself whenever quick mode, the tab or the
 * expanded entries change, so sizing here too would only repeat it.
 */
export async function enterQuickMode(ctx: PageCtx): Promise<void> {
  set(ctx, { columnListVisible: false });
  if (get(ctx).activeTab !== "saved") await openSavedTab(ctx);
}

/** The filter page setting switched on (or on at start): the Saved tab. */
export async function enterFilterPage(ctx: PageCtx): Promise<void> {
  if (get(ctx).activeTab !== "saved") await openSavedTab(ctx);
}
