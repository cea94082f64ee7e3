"use client";
// The document shown over the whole window, with its own scrolling; asking
// for a document again brings its top back into view.
import { useEffect, useRef } from "react";
import ManualPage from "../docs/ManualPage";
import LegalPage from "../docs/LegalPage";
import EulaPage from "../docs/EulaPage";
import { useOverlayStore } from "./overlayStore";
import { useEscape } from "../ui/useEscape";
import styles from "./OverlayLayer.module.css";

const closePage = () => useOverlayStore.getState().closePage();

export default function OverlayLayer() {
  const active = useOverlayStore((s) => s.activePage);
  const opened = useOverlayStore((s) => s.opened);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const el = ref.current;
    if (el) el.scrollTop = 0;
  }, [opened]);

  // Escape closes the document, like its close button.
  useEscape(Boolean(active), closePage);

  if (!active) return null;
  return (
    <div ref={ref} className={styles.layer} data-theme="light" data-overlay={active} role="dialog" aria-modal="true">
      {active === "manual" && <ManualPage inOverlay />}
      {active === "legal" && <LegalPage inOverlay />}
      {active === "eula" && <EulaPage inOverlay />}
    </div>
  );
}
