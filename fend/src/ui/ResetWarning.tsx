"use client";
// Asks before the selected columns go back to the file's own columns, which
// also deletes the created columns.
import { useEffect, useRef } from "react";
import { useTranslation } from "../i18n/TranslationProvider";
import { useEscape } from "./useEscape";
import styles from "./ResetWarning.module.css";

export interface ResetWarningProps {
  open: boolean;
  /** How many created columns would be deleted. */
  count: number;
  onCancel: () => void;
  onConfirm: () => void;
}

export default function ResetWarning({ open, count, onCancel, onConfirm }: ResetWarningProps) {
  const { t } = useTranslation();
  const cancelRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (open) cancelRef.current?.focus();
  }, [open]);

  // Escape answers No, as the backdrop does.
  useEscape(open, onCancel);

  if (!open) return null;
  const noun = t(count === 1 ? "columnResetWarning.createdColumnSingular" : "columnResetWarning.createdColumnPlural");
  return (
    <div
      className={styles.backdrop}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onCancel();
      }}
    >
      <div className={styles.dialog} role="alertdialog" aria-modal="true" aria-labelledby="reset-warning-title">
        <div className={styles.icon} aria-hidden="true">!</div>
        <h2 id="reset-warning-title" className={styles.title}>{t("columnResetWarning.title")}</h2>
        <p className={styles.count}>{`${count} ${noun}`}</p>
        <p className={styles.body}>{t("columnResetWarning.body")}</p>
        <div className={styles.buttons}>
          <button ref={cancelRef} type="button" className={styles.cancel} onClick={onCancel}>
            {t("columnResetWarning.cancel")}
          </button>
          <button type="button" className={styles.confirm} onClick={onConfirm}>
            {t("columnResetWarning.confirm")}
          </button>
        </div>
      </div>
    </div>
  );
}
