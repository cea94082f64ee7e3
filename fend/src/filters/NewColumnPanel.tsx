"use client";
// The new-column panel: a constant, a column built from others (joined or
// calculated), or two texts chosen by a filter condition on one column.
import { useMemo } from "react";
import { useTranslation } from "../i18n/TranslationProvider";
import { usePage, usePageCtx } from "../session/PageContext";
import { operatorChoices } from "./calc";
import { NameOptions } from "../ui/Options";
import { choiceOf, choiceOption, NOTHING_OPTION } from "../base/choice";
import { FROM_COLUMNS, type PopulateFrom } from "../model/filtersState";
import { ColumnFacts } from "./ColumnFacts";
import { FilterOptions } from "./FilterOptions";
import { isCleanFilter, isModifyFilter, type Translate } from "../model/filterOptions";
import {
  addNewColumn,
  changeConditionFilter,
  changePopulateFrom,
  chooseMode,
  moveChosenColumn,
  setCalcOp,
  toggleChosenColumn,
} from "./flows";
import { columnLabel, ROW_INDEX } from "../model/recipes";
import { SortableChips } from "./SortableChips";
import styles from "./FiltersTab.module.css";

// Column options carry a mark (base/choice), so this value cannot be a column's.
const FROM_COLUMNS_OPTION = "from_columns";
const sourceOption = (from: PopulateFrom): string => (from === FROM_COLUMNS ? FROM_COLUMNS_OPTION : choiceOption(from));
const sourceOf = (option: string): PopulateFrom => (option === FROM_COLUMNS_OPTION ? FROM_COLUMNS : choiceOf(option));

export function NewColumnPanel() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const columns = usePage((s) => s.columns);
  const name = usePage((s) => s.ncName);
  const constant = usePage((s) => s.ncConstant);
  const populateFrom = usePage((s) => s.ncPopulateFrom);
  const set = ctx.store.setState;

  return (
    <section className={styles.panel} data-testid="new-column-panel">
      <div className={styles.row}>
        <label className={styles.label} htmlFor="nc-name">
          {t("labels.newColumnName")}
        </label>
        <input id="nc-name" className={styles.field} value={name} onChange={(e) => set({ ncName: e.target.value })} />
      </div>
      <div className={styles.row}>
        <label className={styles.label} htmlFor="nc-from">
          {t("newColumn.populateFrom")}
        </label>
        <select id="nc-from" className={styles.select} value={sourceOption(populateFrom)} onChange={(e) => void changePopulateFrom(ctx, sourceOf(e.target.value))}>
          <option value={NOTHING_OPTION}>{t("options.none")}</option>
          <option value={FROM_COLUMNS_OPTION}>{t("options.existingColumns")}</option>
          {columns.map((c) => (
            <option key={c} value={choiceOption(c)}>
              {c}
            </option>
          ))}
        </select>
      </div>
      {populateFrom === null ? (
        <input
          className={styles.field}
          placeholder={t("placeholders.enterValue")}
          value={constant}
          onChange={(e) => set({ ncConstant: e.target.value })}
          data-testid="nc-constant"
        />
      ) : populateFrom === FROM_COLUMNS ? (
        <FromColumns t={t} />
      ) : (
        <Condition t={t} />
      )}
      <div className={styles.spread}>
        <button type="button" className={styles.button} onClick={() => set({ newColumnOpen: false })}>
          {t("buttons.selectColumns")}
        </button>
        <button type="button" className={styles.primary} onClick={() => void addNewColumn(ctx)}>
          {t("buttons.addColumn")}
        </button>
      </div>
    </section>
  );
}

function FromColumns({ t }: { t: Translate }) {
  const ctx = usePageCtx();
  const mode = usePage((s) => s.ncMode);
  return (
    <>
      <div className={styles.row}>
        {(["concat", "calculate"] as const).map((m) => (
          <button
            key={m}
            type="button"
            className={`${styles.button} ${mode === m ? styles.active : ""}`}
            aria-pressed={mode === m}
            onClick={() => void chooseMode(ctx, m)}
          >
            {m === "concat" ? "Concat" : "Calculate"}
          </button>
        ))}
      </div>
      {mode === "calculate" ? <Calculate t={t} /> : <Concat t={t} />}
    </>
  );
}

function Concat({ t }: { t: Translate }) {
  const ctx = usePageCtx();
  const columns = usePage((s) => s.columns);
  const separator = usePage((s) => s.ncSeparator);
  const chosen = usePage((s) => s.ncChosen);
  return (
    <>
      <div className={styles.label}>{t("labels.fromColumns")}</div>
      <SortableChips
        items={chosen}
        label={columnLabel}
        onMove={(from, to) => moveChosenColumn(ctx, from, to)}
        onRemove={(c) => toggleChosenColumn(ctx, c)}
        testId="concat-chips"
        between={() => (
          <input
            className={styles.separator}
            value={separator}
            placeholder={t("options.none")}
            title={t("placeholders.customSeparator")}
            onChange={(e) => ctx.store.setState({ ncSeparator: e.target.value })}
          />
        )}
      />
      <div className={styles.label}>{t("labels.availableColumns")}</div>
      <div className={styles.row} data-testid="available-columns">
        {/* The processor reads this name as the row number before any column of that name. */}
        {[ROW_INDEX, ...columns.filter((c) => c !== ROW_INDEX)].map((c) => (
          <ColumnChip key={c} column={c} chosen={chosen.includes(c)} />
        ))}
      </div>
    </>
  );
}

/** An offered column: a click adds it to the chosen ones or takes it off. */
function ColumnChip({ column, chosen, text, title }: { column: string; chosen: boolean; text?: string; title?: string }) {
  const ctx = usePageCtx();
  return (
    <button
      type="button"
      title={title}
      className={chosen ? styles.chipSelected : styles.chip}
      onClick={() => toggleChosenColumn(ctx, column)}
    >
      {text ?? columnLabel(column)}
    </button>
  );
}

function Calculate({ t }: { t: Translate }) {
  const ctx = usePageCtx();
  const numeric = usePage((s) => s.ncNumericCandidates);
  const dates = usePage((s) => s.ncDateCandidates);
  const ops = usePage((s) => s.ncCalcOps);
  const chosen = usePage((s) => s.ncChosen);
  return (
    <>
      <div className={styles.label}>{t("labels.fromColumns")}</div>
      <div className={styles.chips} data-testid="calc-chips">
        {chosen.map((c, i) => (
          <span key={c} className={styles.chipItem}>
            <button type="button" className={styles.chipSelected} onClick={() => toggleChosenColumn(ctx, c)}>
              {columnLabel(c)}
            </button>
            {i < chosen.length - 1 && (
              <select className={styles.op} value={ops[i] ?? "+"} onChange={(e) => setCalcOp(ctx, i, e.target.value)}>
                <NameOptions names={operatorChoices(chosen, i, dates)} />
              </select>
            )}
          </span>
        ))}
      </div>
      <div className={styles.label}>{t("labels.availableColumns")}</div>
      {numeric.length === 0 && dates.length === 0 ? (
        <div className={styles.muted}>No numeric columns</div>
      ) : (
        <div className={styles.row} data-testid="available-columns">
          {numeric.map((c) => (
            <ColumnChip key={c} column={c} chosen={chosen.includes(c)} />
          ))}
          {dates.map((c) => (
            <ColumnChip
              key={`date:${c}`}
              column={c}
              chosen={chosen.includes(c)}
              text={`${c} (${t("labels.date")})`}
              title={t("labels.dateColumn")}
            />
          ))}
        </div>
      )}
    </>
  );
}

function Condition({ t }: { t: Translate }) {
  const ctx = usePageCtx();
  const info = usePage((s) => s.ncSourceInfo);
  const names = usePage((s) => s.ncSourceFilterNames);
  const filter = usePage((s) => s.ncConditionFilter);
  const value = usePage((s) => s.ncConditionValue);
  const placeholder = usePage((s) => s.ncValuePlaceholder);
  const trueValue = usePage((s) => s.ncTrueValue);
  const falseValue = usePage((s) => s.ncFalseValue);
  const set = ctx.store.setState;
  const withTexts = !isModifyFilter(filter);
  // A clean filter deletes rows; it cannot decide a new column's values.
  const conditionNames = useMemo(() => names.filter((n) => !isCleanFilter(n)), [names]);
  return (
    <>
      {info && (
        <div className={styles.info}>
          <ColumnFacts info={info} t={t} />
        </div>
      )}
      <div className={styles.row}>
        <label className={styles.label} htmlFor="nc-filter">
          {t("newColumn.generateValueIf")}
        </label>
        <select id="nc-filter" className={styles.select} value={filter} onChange={(e) => changeConditionFilter(ctx, e.target.value)}>
          <option value="None"> None </option>
          <FilterOptions names={conditionNames} t={t} />
        </select>
        <input
          className={styles.field}
          value={value}
          placeholder={placeholder}
          aria-label={`${t("newColumn.generateValueIf")}: ${t("filter.value")}`}
          onChange={(e) => set({ ncConditionValue: e.target.value })}
          data-testid="nc-condition-value"
        />
      </div>
      {withTexts && (
        <div className={styles.row}>
          <label className={styles.label} htmlFor="nc-true">
            {t("newColumn.ifTrue")}
          </label>
          <input id="nc-true" className={styles.field} placeholder={t("placeholders.value")} value={trueValue} onChange={(e) => set({ ncTrueValue: e.target.value })} />
          <label className={styles.label} htmlFor="nc-false">
            {t("newColumn.ifFalse")}
          </label>
          <input id="nc-false" className={styles.field} placeholder={t("placeholders.value")} value={falseValue} onChange={(e) => set({ ncFalseValue: e.target.value })} />
        </div>
      )}
    </>
  );
}
