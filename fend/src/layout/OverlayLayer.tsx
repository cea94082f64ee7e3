"use client";
// The document shown over the whole window, with its own scrolling; asking
// for a document again brings its top back into view.
import { useEffect, useRef } from "react";
import ManualPage from "../docs/ManualPage";
import LegalPage from "../docs/LegalPage";
import EulaPage from "../docs/EulaPage";
import { useOverlayStore } from "./overlayStore";
import styles from "./OverlayLayer.module.css";

export default function OverlayLayer() {
  const active = useOverlayStore((s) => s.activePage);
  const opened = useOverlayStore((s) => s.opened);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const el = ref.current;
    if (el) el.scrollTop = 0;
  }, [opened]);

  // Escape closes the document, like its close button.
  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      useOverlayStore.getState().closePage();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active]);

  if (!active) return null;
  return (
    <div ref={ref} className={styles.layer} data-theme="light" data-overlay={active} role="dialog" aria-modal="true">
      {active === "manual" && <ManualPage inOverlay />}
      {active === "legal" && <LegalPage inOverlay />}
      {active === "eula" && <EulaPage inOverlay />}
    </div>
  );
}
