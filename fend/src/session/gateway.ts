// The one way out to the processor. Requests leave in the order they are
// sent, and each is judged at send time for the view it leaves the processor
// in, so a slice can be checked against the view as of its own place in the
// line rather than as of the last reply that came back.
import { createStore, type StoreApi } from "zustand/vanilla";
import { isFailure, isOk, type Backend, type Reply, type Request } from "../native/backend";
import type { View } from "../model/mainState";
import { switchPreviewRequest } from "../model/requests";

export type ProcessorView = View | "unknown";

export interface GatewayState {
  /** The processor's view once every request sent so far has run. */
  view: ProcessorView;
  /** Whether it holds a grouped result by then. */
  grouped: boolean | "unknown";
  /** Requests a user action sent (not reads of the preview) whose reply has not come back: while any runs the page is busy. */
  working: number;
}

/** Reads of the shown result: they run while the user scrolls and never make the page busy. */
export function isPreviewRead(request: Request): boolean {
  const action = Object.keys(request)[0];
  return action === "get_preview_slice" || action === "switch_preview";
}

type Held = Pick<GatewayState, "view" | "grouped">;

const UNKNOWN: Held = { view: "unknown", grouped: "unknown" };
const FRESH: Held = { view: "filtered", grouped: false };

/** What the processor holds after this request, given what it held before. Null: the request changes neither. */
export function heldAfter(before: Held, request: Request): Held | null {
  const action = Object.keys(request)[0];
  switch (action) {
    case "master_file":
    case "open_tvl":
    case "header_row":
    case "reset_master":
      return FRESH;
    case "selected_columns":
    case "apply_filter_set":
      return { view: "filtered", grouped: before.grouped };
    case "apply_sql_builder":
      return { view: "grouped", grouped: true };
    case "switch_preview":
      if (request.switch_preview !== "grouped") return { view: "filtered", grouped: before.grouped };
      if (before.grouped === true) return { view: "grouped", grouped: true };
      if (before.grouped === false) return before;
      return UNKNOWN;
    case "quick_filter_apply_save":
      // The processor reloads the file and replays a set the page does not follow.
      return UNKNOWN;
    default:
      return null;
  }
}

export interface Gateway {
  send(request: Request): Promise<Reply | undefined>;
  /**
   * Sends a request that reads the view (a slice, a window) once the
   * processor's view is the one asked for, switching it first when needed.
   * Undefined, with nothing sent, when that view cannot be had.
   */
  sendInView(view: View, request: Request): Promise<Reply | undefined>;
  /** The view and results as the line of sent requests leaves them, and how many user actions are running. */
  readonly state: StoreApi<GatewayState>;
  /** Sets what the processor is known to hold; only tests call it, to start from a given state. */
  assume(held: Partial<Held>): void;
}

export function createGateway(backend: Backend): Gateway {
  const state = createStore<GatewayState>()(() => ({ ...FRESH, working: 0 }));
  // The last request that changed what the processor holds: a refusal of an
  // earlier one no longer says anything about the end of the line.
  let sent = 0;
  let lastChange = 0;

  async function send(request: Request): Promise<Reply | undefined> {
    const seq = ++sent;
    const after = heldAfter(state.getState(), request);
    if (after) lastChange = seq;
    const work = isPreviewRead(request) ? 0 : 1;
    state.setState((s) => ({ ...(after ?? {}), working: s.working + work }));
    let reply: Reply | undefined;
    try {
      reply = await backend(request);
    } catch (e) {
      if (after && seq === lastChange) state.setState(UNKNOWN);
      throw e;
    } finally {
      state.setState((s) => ({ working: s.working - work }));
    }
    if (after && seq === lastChange) {
      // A refused change leaves the processor as it was, which the line no longer knows.
      if (!reply || isFailure(reply)) state.setState(UNKNOWN);
      else if (request.switch_preview === "grouped")
        state.setState(reply.empty === true ? { grouped: false } : { view: "grouped", grouped: true });
    }
    return reply;
  }

  async function sendInView(view: View, request: Request): Promise<Reply | undefined> {
    const now = state.getState();
    if (now.view !== view) {
      if (view === "grouped" && now.grouped === false) return undefined;
      const switching = send(switchPreviewRequest(view));
      if (state.getState().view === "unknown") {
        // Whether a grouped result exists shows only in the reply.
        const reply = await switching;
        if (!reply || !isOk(reply) || reply.empty === true) return undefined;
      }
      if (state.getState().view !== view) return undefined;
    }
    return send(request);
  }

  return {
    send,
    sendInView,
    state,
    assume: (held) => state.setState(held),
  };
}
