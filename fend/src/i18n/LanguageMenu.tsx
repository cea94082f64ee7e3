"use client";
// The documents' language menu: a button that opens the list of languages.
import { useCallback, useRef, useState } from "react";
import { useTranslation } from "./TranslationProvider";
import { languages } from "./languages";
import { LanguageIcon } from "../ui/icons";
import { useOutsidePress } from "../ui/useOutsidePress";
import styles from "./LanguageMenu.module.css";

export default function LanguageMenu({ className }: { className?: string }) {
  const { t, locale, changeLanguage } = useTranslation();
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useOutsidePress(ref, close, open);

  return (
    <div ref={ref} className={`${styles.menu} ${className ?? ""}`}>
      <button
        type="button"
        className={styles.button}
        title={t("language")}
        aria-label={t("language")}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <LanguageIcon size={18} />
      </button>
      {open && (
        <ul className={styles.list} role="menu">
          {languages.map((l) => (
            <li key={l.code}>
              <button
                type="button"
                role="menuitemradio"
                aria-checked={l.code === locale}
                className={`${styles.item} ${l.code === locale ? styles.current : ""}`}
                onClick={() => {
                  changeLanguage(l.code);
                  setOpen(false);
                }}
              >
                {l.nativeName}
                {l.code === locale && <span className={styles.mark} aria-hidden="true">✓</span>}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export { LanguageMenu };
