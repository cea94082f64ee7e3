// The main page's test context with the requests read back as objects, for
// tests that compare whole requests rather than their JSON text.
import type { PageCtx } from "../session/pageStore";
import type { Request } from "../native/backend";
import { testCtx as pageTestCtx, type Answer } from "./testCtx";

export { fail, ok, type Answer } from "./testCtx";

export interface TestCtx extends PageCtx {
  sent: Request[];
  answers: Record<string, Answer>;
}

export function testCtx(answers: Record<string, Answer> = {}): TestCtx {
  const page = pageTestCtx(answers);
  return {
    store: page.store,
    gateway: page.gateway,
    t: page.t,
    answers: page.answers,
    get sent() {
      return page.sent.map((text) => JSON.parse(text) as Request);
    },
  };
}
