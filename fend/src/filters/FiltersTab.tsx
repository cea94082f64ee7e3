"use client";
// The Filters tab: column selection or the new-column panel on top, then the
// filter form (or the filter-set save panel), the filter list and its buttons.
import { useEffect } from "react";
import { useTranslation } from "../i18n/TranslationProvider";
import { ApplyIcon, BackIcon, ResetIcon, SaveIcon } from "../ui/icons";
import { applyFilterSet } from "../session/flows";
import { usePage, usePageCtx } from "../session/PageContext";
import { get } from "../session/pageStore";
import { FilterForm } from "./FilterForm";
import { FilterList } from "./FilterList";
import { FilterSavePanel } from "./FilterSavePanel";
import { resetFilters, saveButton, watchFilterColumn } from "./flows";
import { NewColumnPanel } from "./NewColumnPanel";
import { SelectionPanel } from "./SelectionPanel";
import styles from "./FiltersTab.module.css";

export default function FiltersTab() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const newColumnOpen = usePage((s) => s.newColumnOpen);
  const saveOpen = usePage((s) => s.filterSaveOpen);

  useEffect(() => watchFilterColumn(ctx), [ctx]);

  return (
    <div className={styles.tab} data-testid="filters-tab">
      {newColumnOpen ? <NewColumnPanel /> : <SelectionPanel />}
      <hr className={styles.rule} />
      <div className={styles.head}>
        <span>{t("labels.filters")}</span>
        <button type="button" className={styles.button} onClick={() => void resetFilters(ctx)} data-testid="filters-reset">
          <ResetIcon size={14} />
          {t("buttons.reset")}
        </button>
      </div>
      {saveOpen ? <FilterSavePanel /> : <FilterForm />}
      {!saveOpen && <FilterList />}
      <div className={styles.spread}>
        <button type="button" className={styles.button} onClick={() => void saveButton(ctx)} data-testid="filters-save">
          <SaveIcon size={14} />
          {t("save")}
        </button>
        {saveOpen ? (
          <button type="button" className={styles.button} onClick={() => ctx.store.setState({ filterSaveOpen: false })}>
            <BackIcon size={14} />
            {t("labels.filters")}
          </button>
        ) : (
          <button type="button" className={styles.primary} onClick={() => void applyFilterSet(ctx, get(ctx).filterList)} data-testid="filters-apply">
            <ApplyIcon size={14} />
            {t("buttons.apply")}
          </button>
        )}
      </div>
    </div>
  );
}
