// A page context for flow tests: a fresh store and a processor stand-in that
// records every request and answers by the request's first member.
import { createPageStore, type PageCtx } from "../main/pageStore";
import type { Reply, Request } from "../native/backend";

export type Answer = Reply | undefined | ((request: Request) => Reply | undefined);

export interface TestCtx extends PageCtx {
  sent: Request[];
  answers: Record<string, Answer>;
}

export function testCtx(answers: Record<string, Answer> = {}): TestCtx {
  const sent: Request[] = [];
  const ctx: TestCtx = {
    store: createPageStore(),
    sent,
    answers,
    t: (key) => `t(${key})`,
    backend: async (request) => {
      sent.push(JSON.parse(JSON.stringify(request)));
      const answer = ctx.answers[Object.keys(request)[0]];
      return typeof answer === "function" ? answer(request) : answer;
    },
  };
  return ctx;
}

export const ok = (extra: Reply = {}): Reply => ({ status: "ok", ...extra });
export const fail = (message: string): Reply => ({ status: "500", message });
