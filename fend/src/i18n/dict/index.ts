import { en } from "./en";
import { ko } from "./ko";
import { ja } from "./ja";
import { ru } from "./ru";

export type Locale = "en" | "ko" | "ja" | "ru";

export const dictionaries: Record<Locale, object> = { en, ko, ja, ru };
