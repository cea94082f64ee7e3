import { beforeEach, describe, expect, it } from "vitest";
import { useOverlayStore } from "./overlayStore";

beforeEach(() => useOverlayStore.getState().closePage());

describe("overlay store", () => {
  it("starts closed, opens, replaces and closes", () => {
    const s = useOverlayStore.getState;
    expect(s().activePage).toBeNull();
    s().openPage("legal");
    expect(s().activePage).toBe("legal");
    const n = s().opened;
    s().openPage("manual");
    expect(s().activePage).toBe("manual");
    s().openPage("manual");
    expect(s().activePage).toBe("manual");
    expect(s().opened).toBe(n + 2);
    s().closePage();
    expect(s().activePage).toBeNull();
  });
});
