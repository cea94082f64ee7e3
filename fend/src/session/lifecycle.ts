// Moments when the page's work is emptied, and what each part of the page
// empties then. Each tab registers its own resets, so the flows that reach
// these moments need not know the tabs.
import type { PageCtx, PageStore } from "./pageStore";

/**
 * A file loaded (or a project opened), everything reset, the selection reset,
 * or a new header row taken (the column list is the new table's).
 */
export type Moment = "load" | "reset" | "selectionReset" | "headerRow";

type Reset = (ctx: PageCtx) => void;

const registries = new WeakMap<PageStore, Map<Moment, Set<Reset>>>();

function registry(ctx: PageCtx): Map<Moment, Set<Reset>> {
  let r = registries.get(ctx.store);
  if (!r) {
    r = new Map();
    registries.set(ctx.store, r);
  }
  return r;
}

/** Runs reset at each of the moments; returns the undo. */
export function onMoments(ctx: PageCtx, moments: Moment[], reset: Reset): () => void {
  const r = registry(ctx);
  for (const m of moments) {
    if (!r.has(m)) r.set(m, new Set());
    r.get(m)!.add(reset);
  }
  return () => {
    for (const m of moments) r.get(m)?.delete(reset);
  };
}

/** Runs what is registered for the moment, in registration order. */
export function reached(ctx: PageCtx, moment: Moment): void {
  for (const reset of [...(registry(ctx).get(moment) ?? [])]) reset(ctx);
}
