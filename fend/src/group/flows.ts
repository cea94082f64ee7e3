// Group tab flows: the builder's steps applied to the page state, the totals,
// the saving of a group set and the reset.
import { readFilePath } from "../session/replies";
import { get, set, type PageCtx } from "../session/pageStore";
import { applyGroup } from "../session/flows";
import { mark, show, showLookedUpMarked, showRawMarked } from "../session/messages";
import { isFailure, isOk } from "../native/backend";
import { onMoments } from "../session/lifecycle";
import * as rules from "./builder";
import { newId } from "../base/ids";
import type { ColumnChoice } from "../base/choice";
import { lastComponent } from "../base/paths";
import { moveItem } from "../base/lists";
import { saveGroupSetRequest } from "../model/groupRequests";
import { initialGroupState, type GroupState, type PivotDirection } from "../model/groupState";

// The lists the grouped table's column names follow.
const NAMING_LISTS = ["groupBy", "pivotColumns", "resultColumns"] as const;

function apply(ctx: PageCtx, outcome: rules.Outcome): void {
  const renames = NAMING_LISTS.some((k) => k in outcome.patch);
  const { patch, message } = renames ? rules.dropUnmade(get(ctx), outcome.patch) : { patch: outcome.patch, message: undefined };
  if (outcome.message) show(ctx, ctx.t(outcome.message));
  else if (message) show(ctx, ctx.t(message));
  if (Object.keys(patch).length > 0) set(ctx, patch);
}

export const addCondition = (ctx: PageCtx): void => apply(ctx, rules.addCondition(get(ctx), newId()));
export const addGroupBy = (ctx: PageCtx): void => apply(ctx, rules.addGroupBy(get(ctx)));
export const addPivot = (ctx: PageCtx): void => apply(ctx, rules.addPivot(get(ctx)));
export const addResult = (ctx: PageCtx): void => apply(ctx, rules.addResult(get(ctx), newId()));
export const addHaving = (ctx: PageCtx): void => apply(ctx, rules.addHaving(get(ctx), newId()));
export const addOrder = (ctx: PageCtx): void => apply(ctx, rules.addOrder(get(ctx), newId()));
export const chooseAgg = (ctx: PageCtx, agg: string): void => apply(ctx, rules.chooseAgg(get(ctx), agg));
export const chooseResultColumn = (ctx: PageCtx, column: ColumnChoice): void =>
  apply(ctx, rules.chooseResultColumn(get(ctx), column));
export const setPivotSort = (ctx: PageCtx, column: string, direction: PivotDirection): void =>
  apply(ctx, rules.setPivotSort(get(ctx), column, direction));
export const deleteEntry = (ctx: PageCtx, list: rules.EntryList, id: string): void =>
  apply(ctx, rules.deleteEntry(get(ctx), list, id));
export const deleteName = (ctx: PageCtx, list: rules.NameList, column: string): void =>
  apply(ctx, rules.deleteName(get(ctx), list, column));

/** A drag that ended over another entry of the same list. */
export function reorder(ctx: PageCtx, list: rules.EntryList | rules.NameList, from: number, to: number): void {
  const current = get(ctx)[list] as unknown[];
  const next = moveItem(current, from, to);
  // The pivot columns' order is that of the key texts in the value columns' names.
  if (next !== current) apply(ctx, { patch: { [list]: next } as Partial<GroupState> });
}

/** A total checkbox: in the grouped view the grouping runs again at once. */
export async function toggleTotal(ctx: PageCtx, which: "total_column" | "total_row", value: boolean): Promise<void> {
  set(ctx, which === "total_column" ? { totalColumn: value } : { totalRow: value });
  if (get(ctx).previewView === "grouped") await applyGroup(ctx, { [which]: value });
}

export async function saveGroupSet(ctx: PageCtx): Promise<void> {
  const s = get(ctx);
  if (!s.masterPath) {
    showLookedUpMarked(ctx, "selectFile");
    return;
  }
  const reply = await ctx.gateway.send(saveGroupSetRequest(s));
  if (!reply) return;
  if (isFailure(reply)) {
    showRawMarked(ctx, reply.message);
    return;
  }
  if (!isOk(reply)) return;
  const path = lastComponent(readFilePath(reply));
  show(ctx, `Group settings saved as ${path || "group.json"} ${mark(ctx)}`);
  set(ctx, { groupSetName: "", groupSaveOpen: false });
}

/**
 * What this tab empties: the whole builder when everything is reset, and the
 * entries naming columns a new header row took away.
 */
export function registerGroupResets(ctx: PageCtx): () => void {
  const stops = [
    onMoments(ctx, ["reset"], resetGroupState),
    onMoments(ctx, ["headerRow"], (c) => apply(c, rules.dropMissingColumns(get(c), get(c).columns))),
  ];
  return () => stops.forEach((stop) => stop());
}

/** Empties the builder: lists, totals, pickers, fields and the save panel. */
export function resetGroupState(ctx: PageCtx): void {
  set(ctx, initialGroupState());
}
