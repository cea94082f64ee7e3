// Main page flows (to be built): each awaits its requests in order.
import type { PageCtx } from "./pageStore";
import type { Reply } from "../native/backend";
import type { Recipe, ColumnInfo, FilterEntry } from "../filters/state";

const todo = (): never => {
  throw new Error("not built yet");
};

export function fileUrlToPath(text: string): string { void text; return todo(); }
export function parentFolder(path: string): string { void path; return todo(); }
export async function loadMasterFile(ctx: PageCtx, path: string, sheet?: string): Promise<void> { void ctx; void path; void sheet; todo(); }
export function applyLoadedFile(ctx: PageCtx, reply: Reply, path: string): void { void ctx; void reply; void path; todo(); }
export async function changeSheet(ctx: PageCtx, sheet: string): Promise<void> { void ctx; void sheet; todo(); }
export function changeHeaderRow(ctx: PageCtx, text: string): void { void ctx; void text; todo(); }
export async function applySelection(ctx: PageCtx, list: string[]): Promise<void> { void ctx; void list; todo(); }
export async function applyFilterSet(ctx: PageCtx, list: FilterEntry[]): Promise<void> { void ctx; void list; todo(); }
export async function fetchColumnInfo(ctx: PageCtx, column: string, which: "orig" | "curr"): Promise<ColumnInfo | undefined> { void ctx; void column; void which; return todo(); }
export async function convertColumnType(ctx: PageCtx, target: "numeric" | "text" | "date" | "original"): Promise<void> { void ctx; void target; todo(); }
/** The parsed reply, the caught exception in its place, or undefined for an empty reply. */
export async function sendNewColumn(ctx: PageCtx, recipe: Recipe): Promise<Reply | Error | undefined> { void ctx; void recipe; return todo(); }
export async function applyGroup(ctx: PageCtx, override?: { total_column?: boolean; total_row?: boolean }): Promise<void> { void ctx; void override; todo(); }
export async function saveView(ctx: PageCtx): Promise<void> { void ctx; todo(); }
export async function resetAll(ctx: PageCtx): Promise<void> { void ctx; todo(); }
export function resetSelection(ctx: PageCtx): void { void ctx; todo(); }
