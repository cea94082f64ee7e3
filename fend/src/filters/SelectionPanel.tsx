"use client";
// The header row, the ordered column selection and its buttons.
import { useEffect, useState } from "react";
import { useTranslation } from "../i18n/TranslationProvider";
import { NewColumnIcon, ApplyIcon, ResetIcon } from "../ui/icons";
import { applySelection, changeHeaderRow } from "../session/flows";
import { usePage, usePageCtx } from "../session/PageContext";
import { get } from "../session/pageStore";
import { setSelection, toggleSelected } from "../session/selection";
import { moveItem } from "../base/lists";
import { requestSelectionReset } from "./flows";
import { SortableChips } from "./SortableChips";
import styles from "./FiltersTab.module.css";

export function SelectionPanel() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const columns = usePage((s) => s.columns);
  const headerRow = usePage((s) => s.headerRow);
  const [headerText, setHeaderText] = useState(String(headerRow));
  // A header row set elsewhere (a load, a project) shows in the field.
  useEffect(() => setHeaderText(String(headerRow)), [headerRow]);
  const selected = usePage((s) => s.selectedCols);
  const move = (from: number, to: number) => setSelection(ctx, (old) => moveItem(old, from, to));

  return (
    <section className={styles.panel} data-testid="selection-panel">
      <div className={styles.row}>
        <label className={`${styles.label} ${styles.stacked}`} htmlFor="header-row">
          <span>{t("labels.header")}</span>
          <span>{t("labels.row")}</span>
        </label>
        <input
          id="header-row"
          className={styles.number}
          type="number"
          min={0}
          // Shows what is typed (it may be emptied on the way to a new
          // number); leaving the field shows the header row in force again.
          value={headerText}
          onChange={(e) => {
            setHeaderText(e.target.value);
            changeHeaderRow(ctx, e.target.value);
          }}
          onBlur={() => setHeaderText(String(get(ctx).headerRow))}
        />
        <button type="button" className={styles.button} onClick={() => setSelection(ctx, [...columns])}>
          {t("buttons.allColumns")}
        </button>
        <button type="button" className={styles.button} onClick={() => requestSelectionReset(ctx)}>
          <ResetIcon size={14} />
          {t("buttons.reset")}
        </button>
      </div>
      <div className={styles.label}>{t("labels.selectedColumns")}</div>
      <SortableChips
        items={selected}
        label={(c) => c}
        onMove={move}
        onRemove={(c) => toggleSelected(ctx, c)}
        testId="selected-chips"
      />
      <div className={styles.spread}>
        <button type="button" className={styles.button} onClick={() => ctx.store.setState({ newColumnOpen: true })}>
          <NewColumnIcon size={14} />
          {t("buttons.newColumn")}
        </button>
        <button type="button" className={styles.primary} onClick={() => void applySelection(ctx, get(ctx).selectedCols)}>
          <ApplyIcon size={14} />
          {t("buttons.apply")}
        </button>
      </div>
    </section>
  );
}
