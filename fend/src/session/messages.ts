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

/** The translation of "message." + the reply's message. */
export const showLookedUp = (ctx: PageCtx, message: unknown): void =>
  show(ctx, ctx.t(`message.${String(message ?? "")}`));

export const showLookedUpMarked = (ctx: PageCtx, message: unknown): void =>
  show(ctx, ctx.t(`message.${String(message ?? "")}`) + mark(ctx));

export const showRaw = (ctx: PageCtx, message: unknown): void => show(ctx, String(message ?? ""));

export const showRawMarked = (ctx: PageCtx, message: unknown): void =>
  show(ctx, `${String(message ?? "")} ${mark(ctx)}`);
