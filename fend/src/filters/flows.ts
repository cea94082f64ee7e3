// Filters tab flows (to be built).
import type { PageCtx } from "../main/pageStore";

/** Empties the new-column panel; withRecipes also empties the recipe list. */
export function resetNewColumnPanel(ctx: PageCtx, opts: { withRecipes: boolean }): void { void ctx; void opts; throw new Error("not built yet"); }
/** Resets the filter form; emptyList also empties the filter list. */
export function resetFilterForm(ctx: PageCtx, opts: { emptyList: boolean }): void { void ctx; void opts; throw new Error("not built yet"); }
