// Project files: saving the page's work with its table, opening a project and
// replaying its settings, and the routes by which projects reach the page.
import { get, set, type PageCtx } from "../main/pageStore";
import { applyLoadedFile, fileUrlToPath, loadMasterFile, sendNewColumn } from "../main/flows";
import { showRaw, showRawMarked, show } from "../main/messages";
import { emptySliceCache } from "../main/state";
import { besidePath, isProjectPath, lastComponent } from "../main/paths";
import { useSelectionStore } from "../main/selectionStore";
import { isFailure, type Reply } from "../native/backend";
import { listen, onDragDrop, takePendingTvl, type Unlisten } from "../native/shell";
import type { FilterEntry, Recipe } from "../filters/state";
import { newId } from "../filters/ids";
import {
  hasGroupWork,
  projectSettings,
  replayGroupRequest,
  sourceInfo,
} from "./requests";
import type { GroupState, PivotDirection } from "./state";

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === "object" && !Array.isArray(v);

const listOf = <T>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);

export async function saveProject(ctx: PageCtx, fileName: string): Promise<void> {
  const s = get(ctx);
  if (!s.masterPath || !(s.preview?.columns?.length)) return;
  const target = besidePath(s.masterPath, fileName);
  const reply = await ctx.backend({
    save_tvl: target,
    settings: projectSettings(s, useSelectionStore.getState().selectedCols),
    source_info: sourceInfo(s.masterPath),
  });
  if (!reply) return;
  if (isFailure(reply)) {
    showRaw(ctx, reply.message);
    return;
  }
  const saved = typeof reply.saved_path === "string" && reply.saved_path ? reply.saved_path : target;
  show(ctx, `${ctx.t("message.fileSavedAs")}: ${lastComponent(saved)}`);
}

/** The filtered view after a replayed selection or filter list. */
function takeFiltered(ctx: PageCtx, reply: Reply): void {
  set(ctx, (s) => ({
    filteredPreview: reply.data_preview,
    preview: reply.data_preview,
    filteredStats: reply.stats,
    stats: reply.stats,
    sliceCache: { ...s.sliceCache, filtered: emptySliceCache() },
    engineView: "filtered",
    previewView: "filtered",
  }));
}

/** Stored entries keep their ids; hand-made ones get one so the lists can tell them apart. */
const withIds = <T>(list: unknown): T[] =>
  listOf<unknown>(list).map((e) => (isObject(e) && typeof e.id !== "string" ? { ...e, id: newId() } : e) as T);

function pivotSortMapOf(sorts: unknown): Record<string, PivotDirection> {
  const map: Record<string, PivotDirection> = {};
  for (const e of listOf<unknown>(sorts)) {
    if (isObject(e) && typeof e.column === "string") map[e.column] = e.direction as PivotDirection;
  }
  return map;
}

async function replay(ctx: PageCtx, settings: Record<string, unknown>): Promise<void> {
  const headerRow = settings.header_row;
  if (headerRow !== undefined && headerRow !== null && headerRow !== 0) {
    set(ctx, { headerRow: headerRow as number });
    const reply = await ctx.backend({ header_row: headerRow });
    if (!reply) return;
    if (Array.isArray(reply.columns)) set(ctx, { columns: reply.columns });
  }

  const recipes = listOf<Recipe>(settings.new_cols);
  if (recipes.length > 0) {
    set(ctx, { recipes });
    for (const recipe of recipes) {
      const reply = await sendNewColumn(ctx, recipe);
      if (reply && !(reply instanceof Error) && reply.status === "ok") set(ctx, { columns: reply.all_cols });
    }
  }

  const selected = listOf<string>(settings.sel_cols);
  if (selected.length > 0) {
    useSelectionStore.getState().setSelectedCols(selected);
    const reply = await ctx.backend({ selected_columns: selected });
    if (!reply) return;
    if (!isFailure(reply)) takeFiltered(ctx, reply);
  }

  const filters = listOf<FilterEntry>(settings.filter_sets);
  if (filters.length > 0) {
    set(ctx, { filterList: filters });
    const reply = await ctx.backend({ apply_filter_set: filters });
    if (!reply) return;
    if (isFailure(reply)) showRawMarked(ctx, reply.message);
    else takeFiltered(ctx, reply);
  }

  if (hasGroupWork(settings)) {
    const groupBy = listOf<string>(settings.group_by);
    const pivotColumns = listOf<string>(settings.pivot_columns);
    const group: Partial<GroupState> = {
      groupBy,
      pivotColumns,
      resultColumns: withIds(settings.result_cols),
      conditions: withIds(settings.conditions),
      having: withIds(settings.having),
      orderBy: withIds(settings.order_by),
      totalColumn: settings.total_column === true,
      totalRow: settings.total_row === true,
      pivotSortMap: pivotSortMapOf(settings.pivot_sorts),
    };
    set(ctx, { activeTab: "group", ...group });
    const reply = await ctx.backend(replayGroupRequest(settings));
    if (!reply) return;
    if (isFailure(reply)) {
      showRawMarked(ctx, reply.message);
      return;
    }
    const preview = reply.data_preview;
    const columns: unknown = preview?.columns;
    set(ctx, (s) => ({
      groupedPreview: preview,
      preview,
      groupedStats: reply.stats,
      stats: reply.stats,
      sliceCache: { ...s.sliceCache, grouped: emptySliceCache() },
      engineView: "grouped",
      previewView: "grouped",
      pivotResultColumns:
        pivotColumns.length > 0 && Array.isArray(columns) ? columns.filter((c) => !groupBy.includes(c)) : [],
    }));
  }
}

/** Opens a project and replays its stored settings, each request in turn. */
export async function openProject(ctx: PageCtx, path: string): Promise<void> {
  try {
    const reply = await ctx.backend({ open_tvl: path });
    if (!reply) return;
    if (isFailure(reply)) {
      showRaw(ctx, reply.message);
      return;
    }
    applyLoadedFile(ctx, reply, path);
    if (isObject(reply.settings)) await replay(ctx, reply.settings);
  } catch (e) {
    console.error("opening the project failed:", e);
  }
}

/** A dropped file: the first path only, a project or a data file. */
export function openDropped(ctx: PageCtx, paths: unknown): void {
  if (!Array.isArray(paths) || paths.length === 0 || typeof paths[0] !== "string") return;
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
          void openProject(ctx, path);
          emptyPendingSlot();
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
