// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { newId } from "./ids";

const UUID4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe("newId", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("falls back to random bytes outside a secure context", () => {
    const real = globalThis.crypto;
    vi.stubGlobal("crypto", { getRandomValues: (b: Uint8Array) => real.getRandomValues(b) });
    const ids = [newId(), newId()];
    expect(ids[0]).toMatch(UUID4);
    expect(ids[0]).not.toBe(ids[1]);
  });

  it("uses randomUUID where there is one", () => {
    vi.stubGlobal("crypto", { randomUUID: () => "given" });
    expect(newId()).toBe("given");
  });
});
