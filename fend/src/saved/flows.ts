// Saved tab flows: listing, renaming and deleting saved sets, quick apply and
// the quick-mode window. Replaying a set on the loaded file is a workflow.
import { readFilePath, readSavedPath } from "../session/replies";
import { get, set, type PageCtx } from "../session/pageStore";
import { isFailure, isOk, type Reply, type Request } from "../native/backend";
import { osType, restoreWindowSize, setWindowSize } from "../native/shell";
import { lookedUp, show, showLookedUp, showLookedUpMarked, showRawMarked } from "../session/messages";
import { afterQuickApply } from "../session/flows";
import { toggleItem } from "../base/lists";
import { objects } from "../base/values";
import { usableData, type SavedEntry } from "../model/savedState";
import { baseName, fileStem, reportedFileName } from "../base/paths";
import { openFolderOf } from "../ui/openFolder";
import {
  pickQuickSet,
  QUICK_WIDTH,
  quickHeight,
  sortByFileName,
  type ListedEntry,
  type SetKind,
} from "./list";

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
  set(ctx, {
    renameTarget: { path: item.name, kind: item.kind },
    renameText: baseName(item.name),
    renameCancelled: false,
    renameRefused: null,
  });
}

export function cancelRename(ctx: PageCtx): void {
  set(ctx, { renameCancelled: true, renameRefused: null, renameTarget: null, renameText: "" });
}

/**
 * The field lost focus (a click elsewhere): commits, except when it still
 * holds the name just refused: then it cancels, so that clicking elsewhere
 * never sends the refused name again. A corrected name is sent.
 */
export async function leaveRenameField(ctx: PageCtx): Promise<void> {
  const s = get(ctx);
  if (s.renameRefused !== null && s.renameRefused === s.renameText && !s.renameBusy) {
    set(ctx, { renameRefused: null, renameTarget: null, renameText: "" });
    return;
  }
  await renameSavedSet(ctx);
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
    // Still this target's field: it stays open with the text for correcting.
    if (get(ctx).renameTarget === target) set(ctx, { renameRefused: s.renameText });
    return;
  }
  if (!isOk(reply)) return;
  showRawMarked(ctx, reply.message);
  const path = readFilePath(reply) || target.path;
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

// ---- quick apply and quick mode ----

function findSet(ctx: PageCtx, path: string): SavedEntry | undefined {
  const s = get(ctx);
  return [...s.filterSets, ...s.groupSets].find((e) => e.name === path);
}

// The processor's words for new columns its replay passed over, followed by
// ": " and their names; the page's own replay says the same.
const RECIPE_SKIPPED = "New column skipped, its condition deletes rows: ";

/** What a quick apply's success message adds to "saved as", translated; empty for a plain save. */
function quickApplyNotice(ctx: PageCtx, message: unknown): string {
  if (typeof message !== "string" || message === "" || message === "File saved") return "";
  if (message.startsWith(RECIPE_SKIPPED)) return `${ctx.t("message.recipeSkipped")}: ${message.slice(RECIPE_SKIPPED.length)}`;
  return lookedUp(ctx, message);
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
    await afterQuickApply(ctx, false);
    return;
  }
  if (!isOk(reply)) return;
  const saved = `${ctx.t("message.fileSavedAs")}: ${reportedFileName(readSavedPath(reply))}`;
  const notice = quickApplyNotice(ctx, reply.message);
  show(ctx, notice === "" ? saved : `${saved} (${notice})`);
  await afterQuickApply(ctx, true);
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

/** Quick mode switched off: the window goes back to the user's own size and place. */
export async function leaveQuickMode(ctx: PageCtx): Promise<void> {
  void ctx;
  try {
    await restoreWindowSize();
  } catch (e) {
    console.error("window size:", e);
  }
}

/** The filter page setting switched on (or on at start): the Saved tab. */
export async function enterFilterPage(ctx: PageCtx): Promise<void> {
  if (get(ctx).activeTab !== "saved") await openSavedTab(ctx);
}
