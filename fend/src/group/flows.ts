// Group tab flows (to be built).
import type { PageCtx } from "../main/pageStore";

export function resetGroupState(ctx: PageCtx): void { void ctx; throw new Error("not built yet"); }
