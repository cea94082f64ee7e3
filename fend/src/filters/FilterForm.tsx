"use client";
// The filter form: column (with its info and type buttons), sort, filter and
// value, and the Add button.
import { useTranslation } from "../i18n/TranslationProvider";
import { convertColumnType } from "../session/flows";
import { usePage, usePageCtx } from "../session/PageContext";
import { ColumnOptions } from "../ui/Options";
import { choiceOf, choiceOption } from "../base/choice";
import { ColumnFacts } from "./ColumnFacts";
import { FilterOptions } from "./FilterOptions";
import { addFilter, changeFilterColumn, chooseFilterName } from "./flows";
import type { FilterSort } from "../model/filtersState";
import styles from "./FiltersTab.module.css";

const CONVERSIONS = [
  { text: "#", title: "Convert to Numeric", target: "numeric", dtype: "float64" },
  { text: "Aa", title: "Convert to Text", target: "text", dtype: "object" },
  { text: "📅", title: "Convert to Date", target: "date", dtype: "datetime64[ns]" },
  { text: "↩", title: "Revert to Original Type", target: "original", dtype: undefined },
] as const;

export function FilterForm() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const selected = usePage((s) => s.selectedCols);
  const column = usePage((s) => s.filterColumn);
  const info = usePage((s) => s.columnInfo);
  const offered = usePage((s) => s.offeredFilterNames);
  const name = usePage((s) => s.filterName);
  const value = usePage((s) => s.filterValue);
  const sort = usePage((s) => s.filterSort);
  const placeholder = usePage((s) => s.valuePlaceholder);
  const set = ctx.store.setState;

  return (
    <section className={styles.panel} data-testid="filter-form">
      <div className={styles.row}>
        <label className={styles.label} htmlFor="filter-column">
          {t("labels.column")}
        </label>
        <select id="filter-column" className={styles.select} value={choiceOption(column)} onChange={(e) => changeFilterColumn(ctx, choiceOf(e.target.value))}>
          <ColumnOptions none={t("options.none")} names={selected} />
        </select>
      </div>
      {info && (
        <div className={styles.info} data-testid="column-info">
          <ColumnFacts info={info} t={t} />
          {CONVERSIONS.map((c) => (
            <button
              key={c.target}
              type="button"
              title={c.title}
              className={`${styles.iconButton} ${info.forced && c.dtype === info.dtype ? styles.active : ""}`}
              onClick={() => void convertColumnType(ctx, c.target)}
            >
              {c.text}
            </button>
          ))}
        </div>
      )}
      <div className={styles.row}>
        <label className={styles.label} htmlFor="filter-sort">
          {t("labels.sort")}
        </label>
        <select id="filter-sort" className={styles.select} value={sort} onChange={(e) => set({ filterSort: e.target.value as FilterSort })}>
          <option value="None">{t("options.none")}</option>
          <option value="ASC">{t("options.asc")}</option>
          <option value="DSC">{t("options.dsc")}</option>
        </select>
      </div>
      <div className={styles.row}>
        <label className={styles.label} htmlFor="filter-name">
          {t("labels.filter")}
        </label>
        <select id="filter-name" className={styles.select} value={name || "None"} onChange={(e) => chooseFilterName(ctx, e.target.value)}>
          <option value="None">{t("options.none")}</option>
          <FilterOptions names={offered} t={t} />
        </select>
      </div>
      <div className={styles.row}>
        <input
          className={styles.field}
          value={value}
          placeholder={placeholder}
          aria-label={t("filter.value")}
          onChange={(e) => set({ filterValue: e.target.value })}
          onKeyDown={(e) => {
            if (e.key === "Enter") addFilter(ctx);
          }}
          data-testid="filter-value"
        />
        <button type="button" className={styles.primary} onClick={() => addFilter(ctx)}>
          {t("buttons.add")}
        </button>
      </div>
    </section>
  );
}
