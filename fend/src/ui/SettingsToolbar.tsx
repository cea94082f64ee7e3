"use client";
// The settings box under the header: five switches and the language. A mouse
// press outside it (and outside the button that toggles it) closes it.
import { useRef } from "react";
import type { RefObject } from "react";
import { useTranslation } from "../i18n/TranslationProvider";
import { isLocale, languages } from "../i18n/languages";
import type { UiSettings } from "../settings/uiSettings";
import { LanguageIcon } from "./icons";
import { useOutsidePress } from "./useOutsidePress";
import styles from "./SettingsToolbar.module.css";

export interface SettingsToolbarProps {
  ui: UiSettings;
  onChange: (ui: UiSettings) => void;
  /** Closes the box (a press outside it). */
  onClose?: () => void;
  /** The settings button: presses on it are left to its own toggle. */
  toggleRef?: RefObject<HTMLElement | null>;
}

type Switch = "auto_mode" | "dark_mode" | "filter_page" | "quick_mode" | "left_side";

export const settingsRows: readonly (readonly [string, Switch])[] = [
  ["settings.themeAuto", "auto_mode"],
  ["settings.darkTheme", "dark_mode"],
  ["settings.filterPage", "filter_page"],
  ["settings.quickMode", "quick_mode"],
  ["settings.leftSide", "left_side"],
];

const noop = () => {};

export default function SettingsToolbar({ ui, onChange, onClose, toggleRef }: SettingsToolbarProps) {
  const { t, locale, changeLanguage } = useTranslation();
  const ref = useRef<HTMLDivElement>(null);
  useOutsidePress(ref, onClose ?? noop, onClose !== undefined, toggleRef);

  return (
    <div ref={ref} className={styles.box}>
      {settingsRows.map(([label, key]) => (
        <label key={key} className={styles.row}>
          <span className={styles.label}>{t(label)}</span>
          <input
            type="checkbox"
            name={key}
            checked={ui[key]}
            onChange={(e) => onChange({ ...ui, [key]: e.target.checked })}
          />
        </label>
      ))}
      <label className={styles.row}>
        <span className={styles.label} title={t("settings.language")}>
          <LanguageIcon />
        </span>
        <select
          className={styles.select}
          name="language"
          aria-label={t("settings.language")}
          value={locale}
          onChange={(e) => {
            const code = e.target.value;
            if (!isLocale(code)) return;
            changeLanguage(code);
            onChange({ ...ui, language: code });
          }}
        >
          {languages.map((l) => (
            <option key={l.code} value={l.code}>
              {l.nativeName}
            </option>
          ))}
        </select>
      </label>
    </div>
  );
}
