"use client";
// The header: the file chip (opens the file dialog), Reset, and the settings button.
import { useCallback, useRef } from "react";
import { useTranslation } from "../i18n/TranslationProvider";
import { FileIcon, ResetIcon, SettingsIcon } from "../ui/icons";
import SettingsToolbar from "../ui/SettingsToolbar";
import { usePage, usePageCtx } from "../session/PageContext";
import { set } from "../session/pageStore";
import { resetAll } from "../session/flows";
import { chooseFile, fileChipText } from "./screen";
import styles from "./HeaderBar.module.css";

export default function HeaderBar() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const masterPath = usePage((s) => s.masterPath);
  const settingsOpen = usePage((s) => s.settingsOpen);
  const ui = usePage((s) => s.ui);
  const settingsButton = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => set(ctx, { settingsOpen: false }), [ctx]);

  const name = fileChipText(masterPath, t);
  return (
    <header className={styles.bar}>
      <button
        type="button"
        className={styles.chip}
        title={masterPath || name}
        onClick={() => void chooseFile(ctx)}
        data-testid="file-chip"
      >
        <FileIcon />
        <span className={styles.name}>{name}</span>
      </button>
      <button
        type="button"
        className={styles.icon}
        title={t("buttons.reset")}
        onClick={() => void resetAll(ctx)}
        data-testid="reset-all"
      >
        <ResetIcon />
      </button>
      <span className={styles.spacer} />
      <button
        ref={settingsButton}
        type="button"
        className={`${styles.icon} ${settingsOpen ? styles.active : ""}`}
        aria-pressed={settingsOpen}
        aria-label={t("controls.settings")}
        onClick={() => set(ctx, { settingsOpen: !settingsOpen })}
        data-testid="settings-button"
      >
        <SettingsIcon />
      </button>
      {settingsOpen && (
        <SettingsToolbar ui={ui} onChange={(next) => set(ctx, { ui: next })} onClose={close} toggleRef={settingsButton} />
      )}
    </header>
  );
}
