import { en } from "./en";

export type Locale = "en" | "ko" | "ja" | "ru";

// Korean, Japanese and Russian follow; until then they read the English texts.
export const dictionaries: Record<Locale, object> = { en, ko: en, ja: en, ru: en };
