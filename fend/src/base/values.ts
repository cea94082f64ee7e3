// Reading replies and stored settings: a member may be missing or of any type
// (sets and projects can be edited by hand), so lists and objects are checked
// before use.
import { newId } from "./ids";

export type Obj = Record<string, unknown>;

export const isObj = (v: unknown): v is Obj => v !== null && typeof v === "object" && !Array.isArray(v);

/** The object itself, or an empty one. */
export const objOf = (v: unknown): Obj => (isObj(v) ? v : {});

/** The array as it is, or an empty one. */
export const listOf = <T = unknown>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);

/** The array's objects only. */
export const objects = <T>(v: unknown): T[] => listOf(v).filter(isObj) as T[];

/** The array's texts only. */
export const texts = (v: unknown): string[] => listOf(v).filter((x): x is string => typeof x === "string");

/** The array's objects, each with an id: the page's lists need one per entry, a hand-edited file may lack them. */
export const withIds = <T>(v: unknown): T[] =>
  objects<Obj>(v).map((e) => (typeof e.id === "string" ? e : { ...e, id: newId() }) as T);

/** A stored value as text: nothing for a missing one, JSON for lists and objects. */
export function asText(v: unknown): string {
  if (v === undefined || v === null) return "";
  if (typeof v === "string") return v;
  if (typeof v === "number" || typeof v === "boolean") return String(v);
  return JSON.stringify(v);
}
