// Key lookup in one language's dictionary: the key's dot-separated parts lead
// through the nested object; anything but a non-empty text there gives the key
// back, so a missing text shows as its key and never as another language.
import { dictionaries, type Locale } from "./dict";

export type Translate = (key: string) => string;

/** The value the key's path reaches, or undefined. Only own members count. */
export function lookup(dict: unknown, key: string): unknown {
  let node: unknown = dict;
  for (const part of key.split(".")) {
    if (node === null || typeof node !== "object" || !Object.prototype.hasOwnProperty.call(node, part)) return undefined;
    node = (node as Record<string, unknown>)[part];
  }
  return node;
}

export function translate(dict: unknown, key: string): string {
  const v = lookup(dict, key);
  return typeof v === "string" && v !== "" ? v : key;
}

export function makeT(locale: Locale): Translate {
  const dict = dictionaries[locale] ?? dictionaries.en;
  return (key) => translate(dict, key);
}
