// A page context for flow tests: a fresh store, a processor stand-in that
// records every request (as JSON text, so member order shows) and answers by
// the request's first member, and a translation that shows the key. Requests
// go out through a real gateway, as on the page.
import { createPageStore, type PageCtx } from "../session/pageStore";
import type { Backend, Reply, Request } from "../native/backend";
import { createGateway } from "../session/gateway";
import type { FakeProcessor } from "./fakeProcessor";
import { registerFilterResets } from "../filters/flows";
import { registerGroupResets } from "../group/flows";

export type Answer = Reply | undefined | ((request: Request) => Reply | undefined | Promise<Reply | undefined>);

export interface TestCtx extends PageCtx {
  sent: string[];
  answers: Record<string, Answer>;
}

export function testCtx(answers: Record<string, Answer> = {}): TestCtx {
  const backend: Backend = async (request) => {
    ctx.sent.push(JSON.stringify(request));
    const answer = ctx.answers[Object.keys(request)[0]];
    return typeof answer === "function" ? answer(request) : answer;
  };
  const ctx: TestCtx = {
    store: createPageStore(),
    gateway: createGateway(backend),
    sent: [],
    answers,
    t: (key) => `t(${key})`,
  };
  registerTabResets(ctx);
  return ctx;
}

/** A page context over the ordered fake processor. */
export function fakeCtx(fake: FakeProcessor): PageCtx & { fake: FakeProcessor } {
  const ctx = { store: createPageStore(), gateway: createGateway(fake.backend), t: (key: string) => `t(${key})`, fake };
  registerTabResets(ctx);
  return ctx;
}

/** The tabs' resets, as the mounted page registers them. */
function registerTabResets(ctx: PageCtx): void {
  registerFilterResets(ctx);
  registerGroupResets(ctx);
}

export const ok = (extra: Reply = {}): Reply => ({ status: "ok", ...extra });
export const fail = (message: string): Reply => ({ status: "500", message });

/** Lets pending promise callbacks run. */
export const settle = async (): Promise<void> => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};
