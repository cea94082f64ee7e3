import { describe, expect, it } from "vitest";
import { createGateway } from "./gateway";
import type { Reply, Request } from "../native/backend";

describe("the page is busy while a user action's request runs", () => {
  it("counts actions, not preview reads, until each reply is back", async () => {
    const waiting: ((r: Reply) => void)[] = [];
    const gw = createGateway((_: Request) => new Promise<Reply>((r) => waiting.push(r)));
    const working = () => gw.state.getState().working;
    const slice = gw.send({ get_preview_slice: true, mode: "window", offset: 0, limit: 101 });
    const view = gw.send({ switch_preview: "filtered" });
    expect(working()).toBe(0);
    const save = gw.send({ save_current_file: "/d/a.csv", new_file_name: "x", preview_view: "filtered" });
    expect(working()).toBe(1);
    waiting.splice(0, 2).forEach((answer) => answer({ status: "ok" }));
    await Promise.all([slice, view]);
    expect(working()).toBe(1);
    waiting.shift()!({ status: "500", message: "disk full" });
    await save;
    expect(working()).toBe(0);
    expect(gw.state.getState().inFlight).toBe(0);
  });
});
