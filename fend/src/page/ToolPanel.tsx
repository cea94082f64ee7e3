"use client";
// The tool panel: the tab bar and the active tab, sliding in from the side
// it stands on relative to the tab it replaces.
import { useState, type ReactNode } from "react";
import { useTranslation } from "../i18n/TranslationProvider";
import { FiltersIcon, GroupIcon, SavedSetsIcon } from "../ui/icons";
import FiltersTab from "../filters/FiltersTab";
import GroupTab from "../group/GroupTab";
import SavedTab from "../saved/SavedTab";
import { editSavedSet } from "../workflows/savedSets";
import { usePage, usePageCtx } from "../session/PageContext";
import { selectToolTab, slideFrom } from "./screen";
import type { Tab } from "../model/mainState";
import PanelBoundary from "../ui/PanelBoundary";
import styles from "./ToolPanel.module.css";

const TABS: [Tab, string, ReactNode][] = [
  ["filters", "labels.filters", <FiltersIcon key="f" />],
  ["group", "labels.group", <GroupIcon key="g" />],
  ["saved", "labels.saved", <SavedSetsIcon key="s" />],
];

export default function ToolPanel() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const active = usePage((s) => s.activeTab);
  // The slide of a tab change is worked out while rendering the change.
  const [shown, setShown] = useState<{ tab: Tab; slide: "left" | "right" | null }>({ tab: active, slide: null });
  if (shown.tab !== active) setShown({ tab: active, slide: slideFrom(active) });

  const slideClass = shown.slide === "left" ? styles.fromLeft : shown.slide === "right" ? styles.fromRight : "";
  return (
    <aside className={styles.panel}>
      <nav className={styles.tabs}>
        {TABS.map(([tab, label, icon]) => (
          <button
            key={tab}
            type="button"
            className={`${styles.tab} ${active === tab ? styles.active : ""}`}
            aria-pressed={active === tab}
            onClick={() => void selectToolTab(ctx, tab)}
            data-testid={`tab-${tab}`}
          >
            {icon}
            {t(label)}
          </button>
        ))}
      </nav>
      <div key={active} className={`${styles.content} ${slideClass}`}>
        <PanelBoundary message={t("message.panelFailed")}>
          {active === "filters" ? <FiltersTab /> : active === "group" ? <GroupTab /> : <SavedTab edit={editSavedSet} />}
        </PanelBoundary>
      </div>
    </aside>
  );
}
