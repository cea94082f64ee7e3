// Project files: saving the page's work with its table, opening a project and
// replaying its settings, and the routes by which projects reach the page.
import { readLoaded, readSavedPath } from "../session/replies";
import { get, set, type PageCtx } from "../session/pageStore";
import { applyLoadedFile, fileUrlToPath, loadMasterFile, sendGrouping } from "../session/flows";
import { replayRecipes } from "../session/replay";
import { showRaw, showRawMarked, showRefusedStep, show } from "../session/messages";
import { listOf, type Obj } from "../base/values";
import { applyFilterSetRequest, headerRowRequest, selectedColumnsRequest } from "../model/requests";
import { besidePath, isProjectPath, lastComponent, reportedFileName } from "../base/paths";
import { setSelection } from "../session/selection";
import { isFailure, isOk } from "../native/backend";
import { reached } from "../session/lifecycle";
import { tookFilterResult, tookReplayedHeaderRow } from "../session/results";
import { listen, onDragDrop, takePendingTvl, type Unlisten } from "../native/shell";
import type { FilterEntry, Recipe } from "../model/filtersState";
import {
  hasGroupWork,
  projectSettings,
  sourceInfo,
  storedGrouping,
} from "../model/groupRequests";

export async function saveProject(ctx: PageCtx, fileName: string): Promise<void> {
  const s = get(ctx);
  if (!s.masterPath || !(s.preview?.columns?.length)) return;
  const target = besidePath(s.masterPath, fileName);
  const reply = await ctx.gateway.send({
    save_tvl: target,
    settings: projectSettings(s),
    source_info: sourceInfo(s.masterPath),
  });
  if (!reply) return;
  if (isFailure(reply)) {
    showRaw(ctx, reply.message);
    return;
  }
  // The processor's path names the file as written; the page's own target is split either way.
  const saved = readSavedPath(reply);
  show(ctx, `${ctx.t("message.fileSavedAs")}: ${saved ? reportedFileName(saved) : lastComponent(target)}`);
}

// The replay takes each reply without touching the remembered row modes: the
// user did not ask for these views one by one.
const keepRowModes = { keepRowModes: true };

async function replay(ctx: PageCtx, settings: Obj): Promise<void> {
  const headerRow = settings.header_row;
  if (typeof headerRow === "number" && headerRow !== 0) {
    set(ctx, { headerRow });
    const reply = await ctx.gateway.send(headerRowRequest(headerRow));
    if (!reply) return;
    tookReplayedHeaderRow(ctx, reply);
    if (isOk(reply)) reached(ctx, "headerRow");
  }

  const recipes = listOf<Recipe>(settings.new_cols);
  let missing: string[] = [];
  if (recipes.length > 0) {
    set(ctx, { recipes });
    // A refused recipe is named and passed over.
    const replayed = await replayRecipes(ctx, recipes, { stopOnRefusal: false });
    if (!replayed.goOn) return;
    missing = replayed.missing;
  }

  // A column a recipe did not make cannot be selected: the rest of the selection is.
  const selected = listOf<string>(settings.sel_cols).filter((c) => !missing.includes(c));
  let refused = false;
  if (selected.length > 0) {
    setSelection(ctx, selected);
    const reply = await ctx.gateway.send(selectedColumnsRequest(selected));
    if (!reply) return;
    if (isFailure(reply)) {
      showRefusedStep(ctx, ctx.t("labels.selectedColumns"), reply.message);
      refused = true;
    } else tookFilterResult(ctx, reply, keepRowModes);
  }

  const filters = listOf<FilterEntry>(settings.filter_sets);
  const grouping = hasGroupWork(settings) ? storedGrouping(settings) : null;
  // No stored list is an empty one: the previous file's filters were never applied to this table.
  set(ctx, { filterList: filters });
  if (refused) {
    // The processor keeps the table it had: the filters and the grouping meant
    // for the refused selection are kept to mend, not sent.
    if (grouping) set(ctx, grouping.lists);
    return;
  }
  if (filters.length > 0) {
    const reply = await ctx.gateway.send(applyFilterSetRequest(filters));
    if (!reply) return;
    if (isFailure(reply)) showRawMarked(ctx, reply.message);
    else tookFilterResult(ctx, reply, keepRowModes);
  }

  if (grouping) {
    set(ctx, { activeTab: "group", ...grouping.lists });
    await sendGrouping(ctx, grouping.request, keepRowModes);
  }
}

/** Opens a project and replays its stored settings, each request in turn. */
export async function openProject(ctx: PageCtx, path: string): Promise<void> {
  try {
    const reply = await ctx.gateway.send({ open_tvl: path });
    if (!reply) return;
    if (isFailure(reply)) {
      showRaw(ctx, reply.message);
      return;
    }
    applyLoadedFile(ctx, reply, path);
    const { settings } = readLoaded(reply);
    if (settings) await replay(ctx, settings);
  } catch (e) {
    console.error("opening the project failed:", e);
  }
}

/** True, with a message, while a user action still runs: a file arriving then is not opened. */
function refusedWhileBusy(ctx: PageCtx): boolean {
  if (ctx.gateway.state.getState().working === 0) return false;
  showRawMarked(ctx, ctx.t("message.busy"));
  return true;
}

/** A dropped file: the first path only, a project or a data file. */
function openDropped(ctx: PageCtx, paths: unknown): void {
  if (!Array.isArray(paths) || paths.length === 0 || typeof paths[0] !== "string") return;
  if (refusedWhileBusy(ctx)) return;
  const path = fileUrlToPath(paths[0]);
  if (isProjectPath(path)) void openProject(ctx, path);
  else void loadMasterFile(ctx, path);
}

function emptyPendingSlot(): void {
  takePendingTvl().catch((e) => console.error("take_pending_tvl failed:", e));
}

/**
 * Listens for projects opened by the system and for dropped files, and opens a
 * project waiting from the command line. Returns the cleanup.
 */
export function installProjectListeners(ctx: PageCtx): () => void {
  let disposed = false;
  const unlisteners: Unlisten[] = [];
  const keep = (u: Unlisten): void => {
    if (disposed) u();
    else unlisteners.push(u);
  };

  void (async () => {
    try {
      keep(
        await listen<unknown>("open-tvl-file", (e) => {
          if (typeof e.payload !== "string") return;
          const path = fileUrlToPath(e.payload);
          if (!isProjectPath(path)) return;
          // Taken from the slot also when refused, or the next page start would open it unasked.
          emptyPendingSlot();
          if (refusedWhileBusy(ctx)) return;
          void openProject(ctx, path);
        }),
      );
    } catch (e) {
      console.error('listening to "open-tvl-file" failed:', e);
    }
    // A page torn down before its listener was in place leaves the slot for the next one.
    if (disposed) return;
    try {
      const pending = await takePendingTvl();
      if (typeof pending === "string" && pending !== "" && !disposed) void openProject(ctx, fileUrlToPath(pending));
    } catch (e) {
      console.error("take_pending_tvl failed:", e);
    }
  })();

  Promise.resolve()
    .then(() =>
      onDragDrop((e) => {
        const payload = e.payload as { type?: string; paths?: unknown } | null;
        if (!payload || (payload.type !== undefined && payload.type !== "drop")) return;
        openDropped(ctx, payload.paths);
      }),
    )
    .then(keep, (e) => console.error("listening to file drops failed:", e));

  return () => {
    disposed = true;
    for (const u of unlisteners.splice(0)) u();
  };
}
