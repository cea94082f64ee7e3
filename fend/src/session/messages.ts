// Messages for the toast in the four forms the flows use, and the repeat mark
// that makes an equal message show again.
import { get, set, type PageCtx } from "./pageStore";

/** The current repeat mark; each use flips it between "" and "!". */
export function mark(ctx: PageCtx): string {
  const current = get(ctx).repeatMark;
  set(ctx, { repeatMark: current === "" ? "!" : "" });
  return current;
}

export function show(ctx: PageCtx, text: string): void {
  set(ctx, { toastMessage: text });
}

/**
 * The translation of "message." + the reply's message; a text the dictionary
 * has no entry for (most of the processor's own) shows as itself.
 */
export function lookedUp(ctx: Pick<PageCtx, "t">, message: unknown): string {
  const text = String(message ?? "");
  const key = `message.${text}`;
  const found = ctx.t(key);
  return found === key ? text : found;
}

export const showLookedUp = (ctx: PageCtx, message: unknown): void => show(ctx, lookedUp(ctx, message));

export const showLookedUpMarked = (ctx: PageCtx, message: unknown): void =>
  show(ctx, lookedUp(ctx, message) + mark(ctx));

export const showRaw = (ctx: PageCtx, message: unknown): void => show(ctx, String(message ?? ""));

export const showRawMarked = (ctx: PageCtx, message: unknown): void =>
  show(ctx, `${String(message ?? "")} ${mark(ctx)}`);

/** A replay step the processor refused, named by its label: "<label>: <reason>", marked. */
export const showRefusedStep = (ctx: PageCtx, label: string, message: unknown): void =>
  show(ctx, `${label}: ${lookedUp(ctx, message)} ${mark(ctx)}`);
