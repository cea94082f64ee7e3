"use client";
// The working screen: header bar, data panel and tool panel, and the toast.
// The page's state lives in a store made for this mount.
import { useEffect, useRef, useState } from "react";
import { callBackend } from "../native/backend";
import { createGateway } from "../session/gateway";
import { useTranslation } from "../i18n/TranslationProvider";
import { useTheme } from "../ui/useTheme";
import Toast from "../ui/Toast";
import ResetWarning from "../ui/ResetWarning";
import { confirmSelectionReset } from "../filters/flows";
import { PageCtxContext, usePage, usePageCtx } from "../session/PageContext";
import { createPageStore, set, type PageCtx } from "../session/pageStore";
import { startMainPage } from "./mount";
import { zoomBy } from "../preview/preview";
import { zoomKeyStep } from "../preview/previewMath";
import HeaderBar from "./HeaderBar";
import DataPanel from "./DataPanel";
import ToolPanel from "./ToolPanel";
import BusyLayer from "./BusyLayer";
import styles from "./MainPage.module.css";

export default function MainPage() {
  const { t } = useTranslation();
  const tRef = useRef(t);
  tRef.current = t;
  const [ctx] = useState<PageCtx>(() => ({
    store: createPageStore(),
    gateway: createGateway(callBackend),
    t: (key) => tRef.current(key),
  }));

  useEffect(() => startMainPage(ctx), [ctx]);

  // Control/Command with + or - zooms the preview instead of the web view.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey)) return;
      const step = zoomKeyStep(e.key, e.code);
      if (step === 0) return;
      e.preventDefault();
      zoomBy(ctx, step);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [ctx]);

  return (
    <PageCtxContext.Provider value={ctx}>
      <Screen />
    </PageCtxContext.Provider>
  );
}

function Screen() {
  const ctx = usePageCtx();
  const autoMode = usePage((s) => s.ui.auto_mode);
  const darkMode = usePage((s) => s.ui.dark_mode);
  const leftSide = usePage((s) => s.ui.left_side);
  const toast = usePage((s) => s.toastMessage);
  const warningOpen = usePage((s) => s.resetWarningOpen);
  const recipeCount = usePage((s) => s.recipes.length);
  useTheme(autoMode, darkMode);

  return (
    <div className={styles.page}>
      <HeaderBar />
      <div className={`${styles.work} ${leftSide ? styles.leftSide : ""}`}>
        <DataPanel />
        <ToolPanel />
      </div>
      <Toast message={toast} />
      <ResetWarning
        open={warningOpen}
        count={recipeCount}
        onCancel={() => set(ctx, { resetWarningOpen: false })}
        onConfirm={() => confirmSelectionReset(ctx)}
      />
      <BusyLayer />
    </div>
  );
}
