import { describe, expect, it, vi } from "vitest";
import { listenWhile } from "./listenWhile";
import type { ShellEvent, Unlisten } from "./shell";

function fakeListen() {
  const handlers: ((e: ShellEvent<unknown>) => void)[] = [];
  const unlisten = vi.fn();
  let resolve!: (u: Unlisten) => void;
  const listenFn = (<P,>(_event: string, h: (e: ShellEvent<P>) => void) => {
    handlers.push(h as (e: ShellEvent<unknown>) => void);
    return new Promise<Unlisten>((r) => (resolve = r));
  }) as Parameters<typeof listenWhile>[2];
  const fire = () => handlers.forEach((h) => h({ event: "x", id: 1, payload: null }));
  return { listenFn, unlisten, fire, resolve: () => resolve(unlisten) };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("listenWhile", () => {
  it("unlistens at cleanup once the listener exists", async () => {
    const f = fakeListen();
    const handler = vi.fn();
    const stop = listenWhile("x", handler, f.listenFn);
    f.resolve();
    await flush();
    f.fire();
    expect(handler).toHaveBeenCalledTimes(1);
    stop();
    expect(f.unlisten).toHaveBeenCalledTimes(1);
  });

  it("a cleanup before listen resolved still unlistens, and the handler stays quiet", async () => {
    const f = fakeListen();
    const handler = vi.fn();
    const stop = listenWhile("x", handler, f.listenFn);
    stop();
    f.fire();
    f.resolve();
    await flush();
    expect(f.unlisten).toHaveBeenCalledTimes(1);
    expect(handler).not.toHaveBeenCalled();
  });
});
