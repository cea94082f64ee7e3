"use client";
// The current language for every page: "en" until the settings file has been
// read, then the stored one; changeLanguage switches at once and stores it.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { Locale } from "./dict";
import { makeT, type Translate } from "./t";
import { inShell } from "../native/shell";
import { openSettingsFile } from "../settings/settingsFile";
import { readLanguage, writeLanguage } from "../settings/languageSetting";

export interface TranslationValue {
  t: Translate;
  locale: Locale;
  changeLanguage: (code: Locale) => void;
}

const TranslationContext = createContext<TranslationValue | null>(null);

export function TranslationProvider({ children, initialLocale = "en" }: { children: ReactNode; initialLocale?: Locale }) {
  const [locale, setLocale] = useState<Locale>(initialLocale);
  // A choice made while the file is still being read wins over the stored one.
  const chosen = useRef(false);

  useEffect(() => {
    if (!inShell()) return;
    let alive = true;
    readLanguage(openSettingsFile).then(
      (code) => {
        if (alive && code && !chosen.current) setLocale(code);
      },
      (e) => console.error("settings: could not read the language:", e),
    );
    return () => {
      alive = false;
    };
  }, []);

  const changeLanguage = useCallback((code: Locale) => {
    chosen.current = true;
    setLocale(code);
    if (!inShell()) return;
    writeLanguage(openSettingsFile, code).catch((e) => console.error("settings: could not save the language:", e));
  }, []);

  const value = useMemo(() => ({ t: makeT(locale), locale, changeLanguage }), [locale, changeLanguage]);
  return <TranslationContext.Provider value={value}>{children}</TranslationContext.Provider>;
}

export function useTranslation(): TranslationValue {
  const v = useContext(TranslationContext);
  if (!v) throw new Error("useTranslation must be used within TranslationProvider");
  return v;
}
