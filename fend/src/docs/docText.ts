// Text rules of the legal documents. The notices follow the chosen language but
// fall back to English where a translation is missing or broken; the agreement
// is always shown in English.
import { dictionaries } from "../i18n/dict";
import { lookup, type Translate } from "../i18n/t";

function englishOrKey(key: string): string {
  const v = lookup(dictionaries.en, key);
  return typeof v === "string" ? v : key;
}

/** A looked-up text that is unusable: missing (the key back), empty, or mangled into question marks. */
export function isUnusable(text: string, key: string): boolean {
  return text === "" || text === key || text.includes("????") || text.startsWith("?");
}

export function legalText(t: Translate, key: string): string {
  const v = t(key);
  return isUnusable(v, key) ? englishOrKey(key) : v;
}

export function eulaText(key: string): string {
  return englishOrKey(key);
}
