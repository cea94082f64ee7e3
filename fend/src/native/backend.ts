// One request to the processor: the request object as JSON text out, the reply
// object back. Every flow ends quietly when this answers undefined.
import { callBackendText } from "./shell";

export type Reply = Record<string, unknown>;
export type Request = Record<string, unknown>;
export type Backend = (request: Request) => Promise<Reply | undefined>;

export const callBackend: Backend = async (request) => {
  let text: unknown;
  try {
    text = await callBackendText(JSON.stringify(request));
  } catch (e) {
    console.error("call_backend failed:", e);
    return undefined;
  }
  if (typeof text !== "string" || text.trim() === "") return undefined;
  try {
    const reply: unknown = JSON.parse(text);
    if (reply === null || typeof reply !== "object" || Array.isArray(reply)) {
      console.error("call_backend: the reply is not an object:", text);
      return undefined;
    }
    return reply as Reply;
  } catch (e) {
    console.error("call_backend: unreadable reply:", e);
    return undefined;
  }
};

export const isFailure = (reply: Reply): boolean => reply.status === "500";
export const isOk = (reply: Reply): boolean => reply.status === "ok";
