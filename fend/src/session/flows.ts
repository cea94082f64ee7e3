// The flows every part of the page shares: load, sheet, header row,
// selection, filter list, column info, new columns, grouping and the resets.
// Each turns one action into its requests, awaited in order, and takes the
// replies into the page state through the state owner.
import { readColumnInfo, readColumns, readLoaded } from "./replies";
import { get, set, type PageCtx, type PageStore } from "./pageStore";
import { isFailure, isOk, type Reply, type Request } from "../native/backend";
import type { Recipe, ColumnInfo, FilterEntry } from "../model/filtersState";
import { reached } from "./lifecycle";
import { applySqlBuilderRequest, type TotalsOverride } from "../model/groupRequests";
import { clearSelection } from "./selection";
import { show, showLookedUp, showLookedUpMarked, showRawMarked, showRefusedStep } from "./messages";
import { clearedResults, droppedGrouping, tookFilterResult, tookGrouping, tookHeaderRow, tookLoad, tookReload, type TakeOpts } from "./results";
import { listOf } from "../base/values";
import { isChosen, type ColumnChoice } from "../base/choice";
import { askedHeaderRow, SAVE_TYPES, type SaveType } from "../model/mainState";
import { isProjectPath, lowerExtension, parentFolder } from "../base/paths";
import {
  applyFilterSetRequest,
  columnInfoRequest,
  convertColTypeRequest,
  headerRowRequest,
  masterFileRequest,
  newColumnRequest,
  resetRequest,
  selectedColumnsRequest,
  switchPreviewRequest,
} from "../model/requests";

export { fileUrlToPath, parentFolder } from "../base/paths";

const HEADER_ROW_DELAY_MS = 400;

/** A project's data file cannot be loaded as a sheet: that refusal is expected and kept quiet. */
function isProjectRefusal(path: string, message: unknown): boolean {
  if (!isProjectPath(path)) return false;
  const m = String(message ?? "").toLowerCase();
  return m.includes(".tvl") && m.includes("unsupported file type");
}

/**
 * A refused selection says why (a project's refusal stays quiet) and changes
 * nothing else: the processor keeps the table it had, so the column list
 * stays and All columns can still apply. A replay names the step refused.
 */
function takeRefusal(ctx: PageCtx, path: string, reply: Reply, replayed: boolean): void {
  if (isProjectRefusal(path, reply.message)) return;
  if (replayed) showRefusedStep(ctx, ctx.t("labels.selectedColumns"), reply.message);
  else showLookedUp(ctx, reply.message);
}

/**
 * Loads a data file. A refusal says why and changes nothing else: the
 * processor keeps the table it had, so the file chip, the sheet, the column
 * list and the preview go on naming and showing that file (or none).
 */
export async function loadMasterFile(ctx: PageCtx, path: string, sheet?: string): Promise<boolean> {
  const reply = await ctx.gateway.send(masterFileRequest(path, sheet));
  if (!reply) return false;
  if (isFailure(reply)) {
    if (!isProjectRefusal(path, reply.message)) showLookedUp(ctx, reply.message);
    return false;
  }
  if (!isOk(reply)) return false;
  applyLoadedFile(ctx, reply, path);
  return true;
}

/** Takes a load (or project open) reply: file, counts and previews replaced; filters and grouping kept. */
export function applyLoadedFile(ctx: PageCtx, reply: Reply, path: string): void {
  const s = get(ctx);
  const loaded = readLoaded(reply);
  const folder = parentFolder(path);
  const ext = lowerExtension(path);
  const saveType: SaveType = (SAVE_TYPES as string[]).includes(ext) ? (ext as SaveType) : "csv";
  tookLoad(ctx, reply);
  set(ctx, {
    columns: loaded.columns,
    loadedRowCount: loaded.stats[0] ?? 0,
    masterPath: path,
    ...(folder !== "" && folder !== s.ui.current_folder ? { ui: { ...s.ui, current_folder: folder } } : {}),
    sheetNames: loaded.sheetNames,
    activeSheet: loaded.activeSheet,
    saveType,
    quickSaveType: saveType,
    headerRow: 0,
  });
  clearSelection(ctx);
  reached(ctx, "load");
}

export async function changeSheet(ctx: PageCtx, sheet: string): Promise<void> {
  const path = get(ctx).masterPath;
  if (!path || !sheet) return;
  const shown = get(ctx).activeSheet;
  set(ctx, { activeSheet: sheet });
  const loaded = await loadMasterFile(ctx, path, sheet);
  // Refused: the selector goes back to the sheet still loaded.
  if (!loaded && get(ctx).activeSheet === sheet) set(ctx, { activeSheet: shown });
}

const headerTimers = new WeakMap<PageStore, ReturnType<typeof setTimeout>>();

/**
 * The header row a field text asks for: a whole number below the loaded row
 * count (empty stands for 0), else null.
 */
export function parseHeaderRow(text: string, loadedRows: number): number | null {
  const t = text.trim();
  if (t !== "" && !/^[0-9]+$/.test(t)) return null;
  const n = t === "" ? 0 : Number(t);
  if (!Number.isSafeInteger(n) || (loadedRows > 0 && n >= loadedRows)) return null;
  return n;
}

/**
 * A change of the header-row field: the last acceptable text is sent 400 ms
 * after typing stops. A refused text withdraws the one waiting, so "25" on an
 * 18-row file sends nothing rather than its prefix 2.
 */
export function changeHeaderRow(ctx: PageCtx, text: string): void {
  cancelHeaderRow(ctx);
  const n = parseHeaderRow(text, get(ctx).loadedRowCount);
  if (n === null) return;
  // Asked for now, in force once sent: a reset or a project save meanwhile uses the row asked for.
  set(ctx, { headerRowAsked: n });
  headerTimers.set(
    ctx.store,
    setTimeout(() => {
      headerTimers.delete(ctx.store);
      set(ctx, { headerRow: n, headerRowAsked: null });
      void sendHeaderRow(ctx, n);
    }, HEADER_ROW_DELAY_MS),
  );
}

async function sendHeaderRow(ctx: PageCtx, n: number): Promise<void> {
  const sending = ctx.gateway.send(headerRowRequest(n));
  // The processor drops its grouping with this request: so does the page, before anything else is sent.
  droppedGrouping(ctx);
  const reply = await sending;
  if (!reply || !isOk(reply)) return;
  clearSelection(ctx);
  set(ctx, { columns: readColumns(reply) ?? [] });
  tookHeaderRow(ctx, reply);
  show(ctx, `${ctx.t("message.HeaderRowSetTo")} : ${n}`);
  reached(ctx, "headerRow");
}

/** Stops a header-row request still waiting (the page unmounts). */
export function cancelHeaderRow(ctx: PageCtx): void {
  const waiting = headerTimers.get(ctx.store);
  if (waiting !== undefined) clearTimeout(waiting);
  headerTimers.delete(ctx.store);
  if (get(ctx).headerRowAsked !== null) set(ctx, { headerRowAsked: null });
}

/** Applies a column selection; false when it was refused (or nothing came back), so a replay stops there. */
export async function applySelection(ctx: PageCtx, list: string[], opts: { replayed?: boolean } = {}): Promise<boolean> {
  const path = get(ctx).masterPath;
  if (!path || list.length === 0) return true;
  const reply = await ctx.gateway.send(selectedColumnsRequest(list));
  if (!reply) return false;
  if (isFailure(reply)) {
    takeRefusal(ctx, path, reply, opts.replayed ?? false);
    return false;
  }
  if (!isOk(reply)) return false;
  set(ctx, (s) => ({ filterColumn: list[0], filterList: s.filterList.filter((f) => list.includes(f.column)) }));
  tookFilterResult(ctx, reply);
  return true;
}

export async function applyFilterSet(ctx: PageCtx, list: FilterEntry[]): Promise<void> {
  if (!get(ctx).masterPath) return;
  if (list.length === 0) {
    show(ctx, ctx.t("message.noFiltersApply"));
    return;
  }
  const reply = await ctx.gateway.send(applyFilterSetRequest(list));
  if (!reply) return;
  // A filter whose value cannot apply is refused by name; the filtered view stays as it was.
  if (isFailure(reply)) return showLookedUpMarked(ctx, reply.message);
  if (!isOk(reply)) return;
  tookFilterResult(ctx, reply);
  const column = get(ctx).filterColumn;
  if (!isChosen(column)) {
    takeColumnInfo(ctx, null);
    return;
  }
  const info = await fetchColumnInfo(ctx, column, "curr");
  if (info) takeColumnInfo(ctx, info);
}


/** The filter column's info and the filter names it offers (none without info). */
const takeColumnInfo = (ctx: PageCtx, info: ColumnInfo | null): void =>
  set(ctx, { columnInfo: info, offeredFilterNames: listOf<string>(info?.col_filters) });

export async function fetchColumnInfo(ctx: PageCtx, column: ColumnChoice, which: "orig" | "curr"): Promise<ColumnInfo | undefined> {
  if (!get(ctx).masterPath || !isChosen(column)) return undefined;
  // The facts of the current table are those of the filtered one: after a
  // grouping the processor's view holds the grouped result, so it goes back first.
  const request = columnInfoRequest(column, which);
  const reply = which === "curr" ? await ctx.gateway.sendInView("filtered", request) : await ctx.gateway.send(request);
  if (!reply || !isOk(reply)) return undefined;
  return readColumnInfo(reply) ?? undefined;
}

export async function convertColumnType(ctx: PageCtx, target: "numeric" | "text" | "date" | "original"): Promise<void> {
  const column = get(ctx).filterColumn;
  if (!isChosen(column)) return;
  const reply = await ctx.gateway.send(convertColTypeRequest(column, target));
  if (!reply || !isOk(reply)) return;
  takeColumnInfo(ctx, readColumnInfo(reply));
}

/** The parsed reply, the caught exception in its place, or undefined for an empty reply. */
export async function sendNewColumn(ctx: PageCtx, recipe: Recipe): Promise<Reply | Error | undefined> {
  try {
    return await ctx.gateway.send(newColumnRequest(recipe));
  } catch (e) {
    return e instanceof Error ? e : new Error(String(e));
  }
}

export async function applyGroup(ctx: PageCtx, override?: TotalsOverride): Promise<void> {
  const s = get(ctx);
  if (!s.masterPath) {
    showLookedUpMarked(ctx, "selectFile");
    return;
  }
  if (await sendGrouping(ctx, applySqlBuilderRequest(s, override))) showRawMarked(ctx, "Grouping applied");
}

/**
 * Sends a grouping request and takes the grouped result into the grouped view;
 * a refusal shows as it came. True when the result came.
 */
export async function sendGrouping(ctx: PageCtx, request: Request, opts: TakeOpts = {}): Promise<boolean> {
  const reply = await ctx.gateway.send(request);
  if (!reply) return false;
  if (isFailure(reply)) {
    showRawMarked(ctx, reply.message);
    return false;
  }
  if (!isOk(reply)) return false;
  tookGrouping(ctx, request, reply, opts);
  return true;
}

/**
 * After a quick apply: the processor reloaded the file and replayed a set the
 * page does not follow, which leaves it without a grouping. A refusal may
 * come before the reload or after it; a grouping the processor still holds
 * says nothing was reloaded.
 */
export async function afterQuickApply(ctx: PageCtx, applied: boolean): Promise<void> {
  if (!applied && get(ctx).groupedPreview) {
    const probe = await ctx.gateway.send(switchPreviewRequest("grouped"));
    if (!probe || !isOk(probe) || probe.empty !== true) return;
  }
  // Gone from the page at once, as the reload took it from the processor.
  droppedGrouping(ctx);
  const reply = await ctx.gateway.send(switchPreviewRequest("filtered"));
  if (reply && isOk(reply)) tookReload(ctx, reply);
}

/** What both resets empty here: the selection and the results; the tabs empty their own parts. */
function clearWork(ctx: PageCtx, moment: "reset" | "selectionReset"): void {
  clearSelection(ctx);
  clearedResults(ctx);
  reached(ctx, moment);
}

export async function resetAll(ctx: PageCtx): Promise<void> {
  await ctx.gateway.send(resetRequest());
  cancelHeaderRow(ctx);
  set(ctx, {
    headerRow: 0,
    loadedRowCount: 0,
    masterPath: null,
    sheetNames: [],
    activeSheet: "",
    columns: [],
    columnInfo: null,
  });
  clearWork(ctx, "reset");
}

export function resetSelection(ctx: PageCtx): void {
  clearWork(ctx, "selectionReset");
  // The processor rebuilds its base table from the loaded one, dropping added columns.
  changeHeaderRow(ctx, String(askedHeaderRow(get(ctx))));
}
