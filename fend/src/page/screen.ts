// Screen actions of the main page that are not requests of their own: the
// file dialog, the tool and view tabs, the column filter and the count line.
import { get, set, type PageCtx, type PageState } from "../session/pageStore";
import { openDialog, type DialogOptions } from "../native/shell";
import { openProject } from "../workflows/project";
import { openSavedTab } from "../saved/flows";
import { loadMasterFile } from "../session/flows";
import { fileUrlToPath, isProjectPath, lastComponent } from "../base/paths";
import { shownStats, switchView } from "../preview/preview";
import { zoomPercent } from "../preview/previewMath";
import type { Tab, View } from "../model/mainState";
import type { Translate } from "../i18n/t";

const DIALOG_FILTERS = [
  { name: "Data Files", extensions: ["tvl", "xlsx", "xls", "xlsm", "xlsb", "csv", "tsv", "txt"] },
  { name: "All Files", extensions: ["*"] },
];

function dialogOptions(currentFolder: string): DialogOptions {
  return {
    multiple: false,
    directory: false,
    ...(currentFolder ? { defaultPath: currentFolder } : {}),
    filters: DIALOG_FILTERS,
  };
}

/** The file chip: a project goes to the project flow, anything else is loaded as data. */
export async function chooseFile(ctx: PageCtx, open: typeof openDialog = openDialog): Promise<void> {
  let chosen: string | string[] | null;
  try {
    chosen = await open(dialogOptions(get(ctx).ui.current_folder));
  } catch (e) {
    console.error("open dialog failed:", e);
    return;
  }
  const first = Array.isArray(chosen) ? chosen[0] : chosen;
  if (typeof first !== "string" || first === "") return;
  const path = fileUrlToPath(first);
  if (isProjectPath(path)) await openProject(ctx, path);
  else await loadMasterFile(ctx, path);
}

/** A tool tab: Filters and Group bring their view along; Saved loads its lists. */
export async function selectToolTab(ctx: PageCtx, tab: Tab): Promise<void> {
  if (get(ctx).activeTab === tab) return;
  if (tab === "saved") {
    await openSavedTab(ctx);
    return;
  }
  set(ctx, { activeTab: tab });
  await switchView(ctx, tab === "group" ? "grouped" : "filtered");
}

/** A view tab: the matching tool tab follows, unless the Saved tab is open. */
export async function selectViewTab(ctx: PageCtx, view: View): Promise<void> {
  const tab = get(ctx).activeTab;
  if (view === "filtered" && tab === "group") set(ctx, { activeTab: "filters" });
  if (view === "grouped" && tab === "filters") set(ctx, { activeTab: "group" });
  await switchView(ctx, view);
}

/** Where a newly shown tab slides in from: Filters from the left, Group and Saved from the right, whichever tab was shown. */
export const slideFrom = (to: Tab): "left" | "right" => (to === "filters" ? "left" : "right");

/** The columns whose name holds the trimmed search text, letter case ignored, in table order. */
export function matchingColumns(columns: string[], search: string): string[] {
  const needle = search.trim().toLowerCase();
  return needle === "" ? columns : columns.filter((c) => c.toLowerCase().includes(needle));
}

/** "Columns: c | Rows: r | z%" of the preview head (blank counts when the view has none). */
/** The file chip's text: the loaded file's name, else the invitation to choose one. */
export const fileChipText = (masterPath: string | null, t: Translate): string =>
  masterPath ? lastComponent(masterPath) : t("buttons.selectFile");

/** Above the preview: the file whose rows are shown, or that none is. */
export const shownFileLine = (masterPath: string | null, t: Translate): string =>
  masterPath ? `${t("labels.file")}: ${lastComponent(masterPath)}` : t("labels.noFile");

export function countsLine(s: PageState, t: Translate): string {
  const stats = shownStats(s);
  const cols = stats.length > 1 ? String(stats[1]) : "";
  const rows = stats.length > 0 ? String(stats[0]) : "";
  return `${t("labels.columns")}: ${cols} | ${t("labels.rows")}: ${rows} | ${zoomPercent(s.zoom)}%`;
}
