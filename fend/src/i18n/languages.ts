// The interface languages, in the order the selectors show them.
import type { Locale } from "./dict";

export interface Language {
  code: Locale;
  name: string;
  nativeName: string;
}

export const languages: readonly Language[] = [
  { code: "en", name: "English", nativeName: "English" },
  { code: "ko", name: "Korean", nativeName: "한국어" },
  { code: "ja", name: "Japanese", nativeName: "日本語" },
  { code: "ru", name: "Russian", nativeName: "Русский" },
];

export function isLocale(code: unknown): code is Locale {
  return languages.some((l) => l.code === code);
}
