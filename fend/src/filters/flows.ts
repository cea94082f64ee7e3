// Filters tab flows: the filter form and list, the new-column panel and the
// saving of filter sets. Requests go through the main page's flows.
import { readNewColumn } from "../session/replies";
import { get, set, type PageCtx, type PageState } from "../session/pageStore";
import { applySelection, fetchColumnInfo, resetSelection, sendNewColumn } from "../session/flows";
import { mark, show, showLookedUp, showLookedUpMarked, showRaw, showRawMarked } from "../session/messages";
import { toggleSelected } from "../session/selection";
import { moveItem } from "../base/lists";
import { listOf } from "../base/values";
import { isFailure, isOk, type Reply } from "../native/backend";
import { onMoments } from "../session/lifecycle";
import { calcCandidates, toggleCalcColumn } from "./calc";
import { validateCharExtract } from "./charExtract";
import { checkNewFilter } from "./filterList";
import { conditionPlaceholder, formPlaceholder, isCleanFilter, isModifyFilter, isNoFilter } from "../model/filterOptions";
import { newId } from "../base/ids";
import { isChosen, type ColumnChoice } from "../base/choice";
import {
  conditionalRecipe,
  constantRecipe,
  fromColumnsRecipe,
  recipesToSave,
  storeRecipe,
  type PanelValues,
} from "../model/recipes";
import {
  FROM_COLUMNS,
  initialFiltersState,
  initialNewColumnState,
  type FilterSort,
  type FromColsMode,
  type PopulateFrom,
  type Recipe,
} from "../model/filtersState";

/** What this tab empties: the new columns on a load; the filters and the new columns on either reset. */
export function registerFilterResets(ctx: PageCtx): () => void {
  const stops = [
    onMoments(ctx, ["load"], (c) => resetNewColumnPanel(c, { withRecipes: true })),
    onMoments(ctx, ["reset", "selectionReset"], (c) => {
      resetFilterForm(c, { emptyList: true });
      resetNewColumnPanel(c, { withRecipes: true });
    }),
  ];
  return () => stops.forEach((stop) => stop());
}

/** Empties the new-column panel; withRecipes also empties the recipe list. */
export function resetNewColumnPanel(ctx: PageCtx, opts: { withRecipes: boolean }): void {
  const { recipes, newColumnOpen, ...panel } = initialNewColumnState();
  set(ctx, opts.withRecipes ? { ...panel, recipes: [] } : panel);
}

/** Resets the filter form; emptyList also empties the filter list. */
export function resetFilterForm(ctx: PageCtx, opts: { emptyList: boolean }): void {
  const { filterList, filterSaveOpen, filterSetName, ...form } = initialFiltersState();
  set(ctx, opts.emptyList ? { ...form, filterList: [] } : form);
}

// ---- filter form and list ----

/** The column selector: a new column starts with no filter and no sort. */
export function changeFilterColumn(ctx: PageCtx, column: ColumnChoice): void {
  set(ctx, { filterColumn: column, filterName: "None", filterSort: "None", valuePlaceholder: "" });
}

/**
 * Brings the column info in line with the filter column; run on every change
 * of the filter column. No column clears it without a request.
 */
export async function refreshFilterColumnInfo(ctx: PageCtx, column: ColumnChoice): Promise<void> {
  if (!isChosen(column)) {
    set(ctx, { columnInfo: null, offeredFilterNames: [], columnInfoFor: column });
    return;
  }
  const info = await fetchColumnInfo(ctx, column, "curr");
  // A later change of the column has its own request; this answer is stale.
  if (get(ctx).filterColumn !== column) return;
  set(ctx, {
    columnInfo: info ?? null,
    offeredFilterNames: listOf<string>(info?.col_filters),
    columnInfoFor: column,
  });
}

/**
 * Keeps the column info in line with the filter column while the tab shows;
 * a change made while it was hidden is caught up at once. Returns the stop.
 */
export function watchFilterColumn(ctx: PageCtx): () => void {
  const now = get(ctx);
  if (now.filterColumn !== now.columnInfoFor) void refreshFilterColumnInfo(ctx, now.filterColumn);
  return ctx.store.subscribe((s, prev) => {
    if (s.filterColumn !== prev.filterColumn) void refreshFilterColumnInfo(ctx, s.filterColumn);
  });
}

export function chooseFilterName(ctx: PageCtx, name: string): void {
  const s = get(ctx);
  const placeholder = formPlaceholder(name, s.columnInfo?.dtype, ctx.t);
  set(ctx, isCleanFilter(name)
    ? { filterName: name, filterValue: "", valuePlaceholder: "" }
    : { filterName: name, valuePlaceholder: placeholder });
}

export function addFilter(ctx: PageCtx): void {
  const s = get(ctx);
  if (!s.masterPath) return;
  const form = { column: s.filterColumn, name: s.filterName, value: s.filterValue, sort: s.filterSort };
  const outcome = checkNewFilter(form, s.filterList, newId());
  if (outcome.kind === "refused") {
    show(ctx, ctx.t(outcome.errorKey) + mark(ctx));
    return;
  }
  if (outcome.kind === "exists") showLookedUpMarked(ctx, "filterExists");
  else set(ctx, { filterList: [...s.filterList, outcome.entry] });
  // The placeholder follows the filter, which is back to "None".
  set(ctx, { filterName: "None", filterSort: "None", filterValue: "", valuePlaceholder: "" });
}

/** Puts the entry back into the form and takes it off the list. */
export function editFilter(ctx: PageCtx, id: string): void {
  const entry = get(ctx).filterList.find((e) => e.id === id);
  if (!entry) return;
  set(ctx, (s) => ({
    filterColumn: entry.column,
    filterName: entry.name,
    filterValue: entry.value,
    filterSort: (entry.sort || "None") as FilterSort,
    filterList: s.filterList.filter((e) => e.id !== id),
  }));
}

export function deleteFilter(ctx: PageCtx, id: string): void {
  set(ctx, (s) => ({ filterList: s.filterList.filter((e) => e.id !== id) }));
}

/** Reset in the filters head. */
export async function resetFilters(ctx: PageCtx): Promise<void> {
  resetFilterForm(ctx, { emptyList: true });
  set(ctx, { filterSaveOpen: false });
  await applySelection(ctx, get(ctx).selectedCols);
}

// ---- selection panel ----

/** Reset of the selection panel: asks first when new columns would be lost. */
export function requestSelectionReset(ctx: PageCtx): void {
  if (get(ctx).recipes.length > 0) set(ctx, { resetWarningOpen: true });
  else resetSelection(ctx);
}

export function confirmSelectionReset(ctx: PageCtx): void {
  set(ctx, { resetWarningOpen: false });
  resetSelection(ctx);
}

// ---- new-column panel ----

export async function changePopulateFrom(ctx: PageCtx, value: PopulateFrom): Promise<void> {
  set(ctx, value === null ? { ncPopulateFrom: value } : { ncPopulateFrom: value, ncConstant: "" });
  if (value === null || value === FROM_COLUMNS) {
    set(ctx, { ncSourceInfo: null, ncSourceFilterNames: [] });
    return;
  }
  const info = await fetchColumnInfo(ctx, value, "orig");
  if (get(ctx).ncPopulateFrom !== value) return;
  const names = listOf<string>(info?.col_filters);
  set(ctx, (s) => ({
    ncSourceInfo: info ?? null,
    ncConstant: "",
    ncSourceFilterNames: names,
    // A condition the new column does not offer would be sent unseen.
    ...(isNoFilter(s.ncConditionFilter) || names.includes(s.ncConditionFilter)
      ? {}
      : { ncConditionFilter: "None", ncValuePlaceholder: "" }),
  }));
}

export async function chooseMode(ctx: PageCtx, mode: FromColsMode): Promise<void> {
  set(ctx, { ncMode: mode, ncCalcOps: [], ncChosen: [] });
  if (mode !== "calculate") return;
  const reply = await ctx.gateway.send({ get_col_types: true });
  if (!reply || !isOk(reply) || typeof reply.col_types !== "object" || reply.col_types === null) return;
  const { numeric, dates } = calcCandidates(reply.col_types as Record<string, unknown>, get(ctx).columns);
  set(ctx, { ncNumericCandidates: numeric, ncDateCandidates: dates });
}

/** Adds a column to the chosen ones, or removes it with its operator slot. */
export function toggleChosenColumn(ctx: PageCtx, column: string): void {
  const s = get(ctx);
  const dates = s.ncMode === "calculate" ? s.ncDateCandidates : [];
  const next = toggleCalcColumn(s.ncChosen, s.ncCalcOps, column, dates);
  set(ctx, { ncChosen: next.chosen, ncCalcOps: next.ops });
}

export function moveChosenColumn(ctx: PageCtx, from: number, to: number): void {
  set(ctx, (s) => ({ ncChosen: moveItem(s.ncChosen, from, to) }));
}

export function setCalcOp(ctx: PageCtx, index: number, op: string): void {
  set(ctx, (s) => ({ ncCalcOps: s.ncCalcOps.map((o, i) => (i === index ? op : o)) }));
}

export function changeConditionFilter(ctx: PageCtx, name: string): void {
  const next: Partial<PageState> = {
    ncConditionFilter: name,
    ncValuePlaceholder: conditionPlaceholder(name, ctx.t),
  };
  if (isCleanFilter(name) || isModifyFilter(name)) Object.assign(next, { ncTrueValue: "", ncFalseValue: "" });
  if (isCleanFilter(name)) Object.assign(next, { ncConditionValue: "" });
  set(ctx, next);
}

function panelValues(ctx: PageCtx): PanelValues {
  const s = get(ctx);
  return {
    name: s.ncName,
    constant: s.ncConstant,
    populateFrom: s.ncPopulateFrom,
    conditionFilter: s.ncConditionFilter,
    conditionValue: s.ncConditionValue,
    trueValue: s.ncTrueValue,
    falseValue: s.ncFalseValue,
    chosen: [...s.ncChosen],
    separator: s.ncSeparator,
    mode: s.ncMode,
    ops: [...s.ncCalcOps],
  };
}

/** The Add Column button. */
export async function addNewColumn(ctx: PageCtx): Promise<void> {
  const s = get(ctx);
  const t = ctx.t;
  if (!s.masterPath) return show(ctx, t("message.selectFile"));
  if (s.ncName.trim() === "") return show(ctx, t("message.EnterNewColName"));
  if (s.columns.includes(s.ncName)) return show(ctx, t("message.ColNameExists") + mark(ctx));
  const p = panelValues(ctx);

  if (p.populateFrom === FROM_COLUMNS) {
    if (p.chosen.length === 0) return show(ctx, "Select at least one column");
    show(ctx, `${p.name} = ${p.chosen.join(", ")}${mark(ctx)}`);
    return sendRecipe(ctx, fromColumnsRecipe(p), p.name, {
      refused: (reply) => showLookedUp(ctx, reply.message),
      added: (reply) => `${t("message.AddedNewCol")}: ${String(reply.new_col ?? "")}`,
    });
  }

  if (p.populateFrom === null) {
    if (p.constant === "" || p.constant === "None") return show(ctx, `${t("message.EnterValNewCol")} ${mark(ctx)}`);
    show(ctx, `${t("message.AddingColWithVal")}: ${p.constant}`);
    return sendRecipe(ctx, constantRecipe(p), p.name, {
      refused: (reply) => showRaw(ctx, reply.message),
      added: (reply) => `${t("message.AddedNewCol")}: ${String(reply.new_col ?? "")}`,
    });
  }

  // A condition on a source column. A clean filter is no condition: the
  // processor would delete rows instead of adding a column.
  const filter = p.conditionFilter;
  if (isCleanFilter(filter)) return show(ctx, `${t("message.selectFilter")} ${mark(ctx)}`);
  if (!isModifyFilter(filter) && (p.trueValue.trim() === "" || p.falseValue.trim() === "")) {
    return show(ctx, `${t("message.EnterTFVal")} ${mark(ctx)}`);
  }
  let value = p.conditionValue;
  if (filter.includes("char extract")) {
    const check = validateCharExtract(value);
    if (!check.isValid) return show(ctx, `${t(check.errorKey)} ${mark(ctx)}`);
    value = check.keyword;
  }
  if (isNoFilter(filter) || value.trim() === "") {
    if (value.trim() === "") show(ctx, "Enter filter terms");
    return;
  }
  return sendRecipe(ctx, conditionalRecipe(p, value), p.name, {
    refused: (reply) => showRawMarked(ctx, reply.message),
    added: (reply) => `Added new column: ${String(reply.new_col ?? "")} ${mark(ctx)}`,
  });
}

/**
 * Sends the recipe; an added column stores it, announces it and joins the
 * selection. Each kind of recipe words its refusal and its announcement.
 */
async function sendRecipe(
  ctx: PageCtx,
  recipe: { sent: Recipe; stored: Recipe },
  name: string,
  say: { refused: (reply: Reply) => void; added: (reply: Reply) => string },
): Promise<void> {
  const reply = await sendNewColumn(ctx, recipe.sent);
  if (reply === undefined) return;
  if (reply instanceof Error) return show(ctx, "Error");
  if (isFailure(reply)) return say.refused(reply);
  // A reply whose column list lacks the column made none: never announce it.
  const read = readNewColumn(reply);
  const made = read.name ?? name;
  if (read.all && !read.all.includes(made)) {
    set(ctx, { columns: read.all });
    return show(ctx, `${ctx.t("message.noColumnAdded")}: ${made} ${mark(ctx)}`);
  }
  set(ctx, (s) => ({ recipes: storeRecipe(s.recipes, recipe.stored) }));
  show(ctx, say.added(reply));
  return afterNewColumn(ctx, reply, name);
}

async function afterNewColumn(ctx: PageCtx, reply: Reply, name: string): Promise<void> {
  const read = readNewColumn(reply);
  if (read.all) set(ctx, { columns: read.all });
  const added = read.name ?? name;
  resetNewColumnPanel(ctx, { withRecipes: false });
  set(ctx, { newColumnOpen: false });
  // Only a column the table now holds joins the selection: a selection naming
  // one it lacks would be refused and empty the column list.
  if (!get(ctx).columns.includes(added)) return;
  toggleSelected(ctx, added);
  await applySelection(ctx, get(ctx).selectedCols);
}

// ---- filter sets ----

/** Save: opens the save panel, or saves when it is open. */
export async function saveButton(ctx: PageCtx): Promise<void> {
  if (!get(ctx).filterSaveOpen) set(ctx, { filterSaveOpen: true });
  else await saveFilterSet(ctx);
}

export async function saveFilterSet(ctx: PageCtx): Promise<void> {
  const s = get(ctx);
  if (!s.masterPath) return;
  const selected = get(ctx).selectedCols;
  if (s.recipes.length === 0 && selected.length === 0) {
    show(ctx, `${ctx.t("message.setColumn")} ${mark(ctx)}`);
    return;
  }
  const request: Record<string, unknown> = {
    save_filter_set: s.filterList,
    file_name: s.filterSetName.trim() || "my_filter",
    newcolumns_set: recipesToSave(s.recipes),
  };
  if (s.activeSheet !== "") request.sheet_name = s.activeSheet;
  const reply = await ctx.gateway.send(request);
  if (!reply) return;
  // A refused name (a slash, too long) says why; the entered name stays for correcting.
  if (!isOk(reply)) return showLookedUpMarked(ctx, reply.message);
  const parts = String(reply.message ?? "").split(":");
  show(ctx, `${ctx.t(`message.${parts[0]}`)} : ${parts[1] ?? ""}`);
  set(ctx, { filterSetName: "", filterSaveOpen: false });
}
