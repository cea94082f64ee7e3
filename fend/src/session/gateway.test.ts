import { describe, expect, it } from "vitest";
import { createGateway, heldAfter } from "./gateway";
import type { Reply, Request } from "../native/backend";

const FILTERED = { view: "filtered", grouped: false } as const;
const GROUPED = { view: "grouped", grouped: true } as const;
const BOTH = { view: "filtered", grouped: true } as const;
const UNKNOWN = { view: "unknown", grouped: "unknown" } as const;

describe("what a request leaves the processor holding", () => {
  it.each([
    ["a load", GROUPED, { master_file: "/d/a.csv" }, FILTERED],
    ["a project open", GROUPED, { open_tvl: "/d/p.tvl" }, FILTERED],
    ["a header row", GROUPED, { header_row: 1 }, FILTERED],
    ["a selection keeps the grouping", GROUPED, { selected_columns: ["a"] }, BOTH],
    ["a filter list keeps the grouping", GROUPED, { apply_filter_set: [] }, BOTH],
    ["a grouping", FILTERED, { apply_sql_builder: true }, GROUPED],
    ["grouped with a grouping", BOTH, { switch_preview: "grouped" }, GROUPED],
    ["grouped without one changes nothing", FILTERED, { switch_preview: "grouped" }, FILTERED],
    ["grouped, not known whether one exists", UNKNOWN, { switch_preview: "grouped" }, UNKNOWN],
    ["filtered", GROUPED, { switch_preview: "filtered" }, BOTH],
    ["a quick apply", GROUPED, { quick_filter_apply_save: "/s.json" }, UNKNOWN],
  ] as const)("%s", (_, before, request, after) => {
    expect(heldAfter(before, request as Request)).toEqual(after);
  });

  it.each([[{ get_preview_slice: true }], [{ save_current_file: "/d/a.csv" }], [{ adding_new_column_one: "x" }]])(
    "%j changes nothing",
    (request) => expect(heldAfter(GROUPED, request)).toBeNull(),
  );
});

describe("the gateway", () => {
  function gate(answer: (r: Request) => Reply | undefined) {
    const sent: Request[] = [];
    let release: () => void = () => {};
    const held = new Promise<void>((r) => (release = r));
    const gateway = createGateway(async (r) => {
      sent.push(r);
      await held;
      return answer(r);
    });
    return { gateway, sent, release };
  }

  it("judges the view when a request is sent, and counts the user actions running", async () => {
    const { gateway, release } = gate(() => ({ status: "ok" }));
    const grouping = gateway.send({ apply_sql_builder: true });
    expect(gateway.state.getState()).toEqual({ ...GROUPED, working: 1 });
    release();
    await grouping;
    expect(gateway.state.getState().working).toBe(0);
  });

  it("a refused change leaves the view unknown, so the next slice switches first", async () => {
    const { gateway, sent, release } = gate((r) => ("apply_sql_builder" in r ? { status: "500", message: "no" } : { status: "ok" }));
    release();
    await gateway.send({ apply_sql_builder: true });
    expect(gateway.state.getState()).toMatchObject(UNKNOWN);
    await gateway.sendInView("filtered", { get_preview_slice: true, mode: "head" });
    expect(sent.slice(1)).toEqual([{ switch_preview: "filtered" }, { get_preview_slice: true, mode: "head" }]);
  });

  it("a change whose call fails leaves the view unknown", async () => {
    const gateway = createGateway(async () => {
      throw new Error("gone");
    });
    await expect(gateway.send({ apply_sql_builder: true })).rejects.toThrow("gone");
    expect(gateway.state.getState()).toEqual({ ...UNKNOWN, working: 0 });
  });

  it("a slice of the grouped view is not sent when the switch finds no grouping", async () => {
    const { gateway, sent, release } = gate(() => ({ status: "ok", empty: true }));
    gateway.assume(UNKNOWN);
    release();
    expect(await gateway.sendInView("grouped", { get_preview_slice: true })).toBeUndefined();
    expect(sent).toEqual([{ switch_preview: "grouped" }]);
    expect(gateway.state.getState().grouped).toBe(false);
    expect(await gateway.sendInView("grouped", { get_preview_slice: true })).toBeUndefined();
    expect(sent).toHaveLength(1);
  });
});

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
  });
});
