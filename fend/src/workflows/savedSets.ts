// Replaying a saved filter or group set on the loaded file: the header row,
// the new columns, the selection and the filters or the grouping, in turn.
import { get, set, type PageCtx } from "../session/pageStore";
import { tookReplayedHeaderRow } from "../session/results";
import { reached } from "../session/lifecycle";
import { isOk } from "../native/backend";
import { showLookedUpMarked, showRawMarked } from "../session/messages";
import { replayRecipes } from "../session/replay";
import { applyFilterSet, applySelection, loadMasterFile, sendGrouping } from "../session/flows";
import { setSelection } from "../session/selection";
import { objOf, objects, texts, withIds, type Obj } from "../base/values";
import type { FilterEntry, Recipe } from "../model/filtersState";
import { storedGrouping } from "../model/groupRequests";
import { headerRowRequest } from "../model/requests";
import { usableData, type SavedEntry } from "../model/savedState";
import { isProjectPath } from "../base/paths";

/** Header row of a set, when it has one: sent, and the columns taken. False ends the replay. */
async function replayHeaderRow(ctx: PageCtx, d: Obj): Promise<boolean> {
  if (typeof d.header_row !== "number") return true;
  const n = d.header_row;
  set(ctx, { headerRow: n });
  const reply = await ctx.gateway.send(headerRowRequest(n));
  if (!reply) return false;
  tookReplayedHeaderRow(ctx, reply);
  if (isOk(reply)) reached(ctx, "headerRow");
  return true;
}

// A recipe of a set that the processor refuses ends the edit.
const stopOnRefusal = { stopOnRefusal: true };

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
  let missing: string[] = [];
  if (recipes.length > 0) {
    set(ctx, { recipes });
    const replayed = await replayRecipes(ctx, recipes, stopOnRefusal);
    if (!replayed.goOn) return;
    missing = replayed.missing;
  }
  // A column a recipe did not make cannot be selected: the rest of the selection is.
  const selection = texts(d.sel_cols).filter((c) => !missing.includes(c));
  setSelection(ctx, selection);
  if (!(await applySelection(ctx, selection, { replayed: true }))) return;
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
  if (!(await replayRecipes(ctx, recipes, stopOnRefusal)).goOn) return;

  if (await sendGrouping(ctx, request)) showRawMarked(ctx, "Group applied");
}

/** The Saved tab's edit button: the set replayed into the tab of its kind. */
export const editSavedSet = (ctx: PageCtx, entry: SavedEntry, kind: "filter" | "group"): Promise<void> =>
  kind === "filter" ? editFilterSet(ctx, entry) : editGroupSet(ctx, entry);
