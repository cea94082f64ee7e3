"use client";
// While a user action's request runs, nothing on the page can start another:
// a clear layer takes clicks and keys at once, and after a short delay it
// shows that work is under way. Preview reads (scrolling) never make it busy.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { usePageCtx } from "../session/PageContext";
import { useTranslation } from "../i18n/TranslationProvider";
import styles from "./BusyLayer.module.css";

export const BUSY_SIGN_DELAY_MS = 300;

export default function BusyLayer() {
  const { t } = useTranslation();
  const ctx = usePageCtx();
  const busy = useStore(ctx.gateway.state, (s) => s.working > 0);
  const [shown, setShown] = useState(false);

  useEffect(() => {
    if (!busy) {
      setShown(false);
      return;
    }
    const timer = setTimeout(() => setShown(true), BUSY_SIGN_DELAY_MS);
    // Keys would press the focused button or type into a field meanwhile.
    const swallow = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopPropagation();
    };
    window.addEventListener("keydown", swallow, true);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("keydown", swallow, true);
    };
  }, [busy]);

  if (!busy) return null;
  return (
    <div className={`${styles.layer} ${shown ? styles.shown : ""}`} aria-busy="true" data-testid="busy-layer">
      {shown && (
        <div className={styles.sign} role="status">
          <span className={styles.spinner} aria-hidden="true" />
          {t("labels.working")}
        </div>
      )}
    </div>
  );
}
