// What the main page starts when it mounts and stops when it goes.
import { get, type PageCtx } from "../session/pageStore";
import { startUiSettings } from "../session/uiSettingsSync";
import { registerFilterResets } from "../filters/flows";
import { registerGroupResets } from "../group/flows";
import { installProjectListeners } from "../workflows/project";
import { enterFilterPage, enterQuickMode, leaveQuickMode } from "../saved/flows";
import { inShell } from "../native/shell";
import { cancelHeaderRow } from "../session/flows";
import { stopPreview, watchPreviewData } from "../preview/preview";

/** Quick mode and the filter page open the Saved tab when on at start (once read) or switched on. */
export function watchStartSettings(ctx: PageCtx): () => void {
  return ctx.store.subscribe((s, prev) => {
    if (s.ui.quick_mode && !prev.ui.quick_mode) void enterQuickMode(ctx);
    if (!s.ui.quick_mode && prev.ui.quick_mode) void leaveQuickMode(ctx);
    if (s.ui.filter_page && !prev.ui.filter_page) void enterFilterPage(ctx);
  });
}

export function startMainPage(ctx: PageCtx, opts: { settings?: (ctx: PageCtx) => () => void } = {}): () => void {
  const stops = [registerFilterResets(ctx), registerGroupResets(ctx), watchPreviewData(ctx), watchStartSettings(ctx)];
  // Settings stored as on are taken like a switch turned on.
  const ui = get(ctx).ui;
  if (ui.quick_mode) void enterQuickMode(ctx);
  if (ui.filter_page) void enterFilterPage(ctx);
  stops.push((opts.settings ?? ((c) => startUiSettings(c.store)))(ctx));
  if (inShell()) stops.push(installProjectListeners(ctx));
  return () => {
    for (const stop of stops) stop();
    stopPreview(ctx);
    cancelHeaderRow(ctx);
  };
}
