"use client";
// The Group tab: numbered builder steps, the totals, the actions and the
// group-set save panel. Each step reads only its own values, so typing in one
// step leaves the others as they are. All rules live in builder.ts and flows.ts.
import type { ReactNode } from "react";
import { useShallow } from "zustand/react/shallow";
import { usePage, usePageCtx } from "../session/PageContext";
import { set, type PageState } from "../session/pageStore";
import { applyGroup } from "../session/flows";
import { useTranslation } from "../i18n/TranslationProvider";
import { ApplyIcon, BackIcon, DeleteIcon, ResetIcon, SaveIcon } from "../ui/icons";
import * as rules from "./builder";
import * as flows from "./flows";
import type { GroupState, Join, PivotDirection } from "../model/groupState";
import { ColumnOptions } from "../ui/Options";
import { choiceOf, choiceOption } from "../base/choice";
import { pivotDirection } from "../model/groupRequests";
import SortableList from "./SortableList";
import GroupSavePanel from "./GroupSavePanel";
import styles from "./GroupTab.module.css";

/** The named values of the page state, picked so a step re-renders only when one of them changes. */
function usePicked<K extends keyof PageState>(...keys: K[]): Pick<PageState, K> {
  return usePage(
    useShallow((s: PageState) => {
      const out = {} as Pick<PageState, K>;
      for (const k of keys) out[k] = s[k];
      return out;
    }),
  );
}

function usePut(): (patch: Partial<GroupState>) => void {
  const ctx = usePageCtx();
  return (patch) => set(ctx, patch);
}

/** A control's accessible name: its step, then what it sets there, both translated. */
const named = (t: (key: string) => string, step: string, part: string): string => `${t(step)}: ${t(part)}`;

function Step({ n, stepKey, title, children }: { n: number; stepKey: string; title: string; children: ReactNode }) {
  return (
    <div className={styles.step} data-testid={`step-${stepKey}`}>
      <span className={styles.stepNumber}>{n}</span>
      <div className={styles.stepTitle}>{title}</div>
      {children}
    </div>
  );
}

function ConditionsStep({ n }: { n: number }) {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const put = usePut();
  const s = usePicked("condJoin", "condColumn", "condOp", "condValue", "conditions", "columns");
  return (
    <Step n={n} stepKey="conditions" title={t("labels.conditions")}>
      <div className={styles.controls}>
        <select aria-label={named(t, "labels.conditions", "controls.join")} value={s.condJoin} onChange={(e) => put({ condJoin: e.target.value as Join })}>
          <option value="AND">{rules.joinText("AND", t)}</option>
          <option value="OR">{rules.joinText("OR", t)}</option>
        </select>
        <select aria-label={named(t, "labels.conditions", "labels.column")} value={choiceOption(s.condColumn)} onChange={(e) => put({ condColumn: choiceOf(e.target.value) })}>
          <ColumnOptions none="Column" names={s.columns} />
        </select>
        <OperatorSelect label={named(t, "labels.conditions", "controls.operator")} value={s.condOp} onChange={(op) => put({ condOp: op })} />
        <ValueField label={named(t, "labels.conditions", "filter.value")} op={s.condOp} value={s.condValue} onChange={(v) => put({ condValue: v })} />
        <AddButton to="labels.conditions" onClick={() => flows.addCondition(ctx)} />
      </div>
      <SortableList
        testId="condition-list"
        ids={s.conditions.map((c) => c.id)}
        onMove={(a, b) => flows.reorder(ctx, "conditions", a, b)}
        render={(id, i) => {
          const c = s.conditions[i];
          return (
            <div className={styles.entryBody}>
              {i > 0 && <span className={styles.connector}>{rules.joinText(c.join, t)}</span>}
              <Row index={i} text={rules.describeCondition(c, t)} onDelete={() => flows.deleteEntry(ctx, "conditions", id)} />
            </div>
          );
        }}
      />
    </Step>
  );
}

function GroupByStep({ n }: { n: number }) {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const put = usePut();
  const s = usePicked("gbPick", "groupBy", "columns");
  return (
    <Step n={n} stepKey="groupBy" title={t("labels.groupBy")}>
      <div className={styles.controls}>
        <select aria-label={named(t, "labels.groupBy", "labels.column")} value={choiceOption(s.gbPick)} onChange={(e) => put({ gbPick: choiceOf(e.target.value) })}>
          <ColumnOptions none={t("options.none")} names={s.columns} />
        </select>
        <AddButton to="labels.groupBy" onClick={() => flows.addGroupBy(ctx)} />
      </div>
      {s.groupBy.length === 0 ? (
        <p className={styles.empty}>{t("labels.noGroupBy")}</p>
      ) : (
        <SortableList
          testId="group-by-list"
          ids={s.groupBy}
          onMove={(a, b) => flows.reorder(ctx, "groupBy", a, b)}
          render={(c, i) => <Row index={i} text={c} onDelete={() => flows.deleteName(ctx, "groupBy", c)} />}
        />
      )}
    </Step>
  );
}

function PivotStep({ n }: { n: number }) {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const put = usePut();
  const s = usePicked("pivotPick", "pivotColumns", "pivotSortMap", "groupBy", "columns");
  return (
    <Step n={n} stepKey="pivot" title={t("labels.pivotColumn")}>
      <div className={styles.controls}>
        <select aria-label={t("labels.pivotColumn")} value={choiceOption(s.pivotPick)} onChange={(e) => put({ pivotPick: choiceOf(e.target.value) })}>
          <ColumnOptions none={t("options.none")} names={rules.pivotChoices(s.columns, s)} />
        </select>
        <AddButton to="labels.pivotColumn" onClick={() => flows.addPivot(ctx)} />
      </div>
      <SortableList
        testId="pivot-list"
        ids={s.pivotColumns}
        onMove={(a, b) => flows.reorder(ctx, "pivotColumns", a, b)}
        render={(c, i) => (
          <Row index={i} text={c} onDelete={() => flows.deleteName(ctx, "pivotColumns", c)}>
            <select
              aria-label={`${t("labels.sort")}: ${c}`}
              value={pivotDirection(s.pivotSortMap, c)}
              onChange={(e) => flows.setPivotSort(ctx, c, e.target.value as PivotDirection)}
              onPointerDown={(e) => e.stopPropagation()}
            >
              <option value="None">{t("options.none")}</option>
              <option value="ASC">{t("options.asc")}</option>
              <option value="DESC">{t("options.dsc")}</option>
            </select>
          </Row>
        )}
      />
    </Step>
  );
}

function ResultStep({ n }: { n: number }) {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const put = usePut();
  const s = usePicked("aggPick", "resultColPick", "resultName", "resultColumns", "groupBy", "columns");
  const alias = rules.defaultAlias(s.resultColPick, s.aggPick);
  return (
    <Step n={n} stepKey="result" title={t("labels.groupResultColumns")}>
      <div className={styles.controls}>
        <select aria-label={named(t, "labels.groupResultColumns", "controls.aggregation")} value={s.aggPick} onChange={(e) => flows.chooseAgg(ctx, e.target.value)}>
          <option value="None">{t("options.none")}</option>
          {rules.AGGREGATIONS.map((a) => <option key={a.agg} value={a.agg}>{t(a.label)}</option>)}
        </select>
        <select aria-label={named(t, "labels.groupResultColumns", "labels.column")} value={choiceOption(s.resultColPick)} onChange={(e) => flows.chooseResultColumn(ctx, choiceOf(e.target.value))}>
          <ColumnOptions none={t("options.none")} names={rules.resultColumnChoices(s.columns, s)} />
        </select>
        <input
          aria-label={t("controls.resultName")}
          className={styles.field}
          placeholder={alias}
          value={s.resultName}
          onChange={(e) => put({ resultName: e.target.value })}
        />
        <AddButton to="labels.groupResultColumns" onClick={() => flows.addResult(ctx)} />
      </div>
      <EntryRows list="resultColumns" testId="result-list" entries={s.resultColumns} text={(i) => rules.describeResult(s.resultColumns[i])} />
    </Step>
  );
}

function HavingStep({ n }: { n: number }) {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const put = usePut();
  const s = usePicked("havingColumn", "havingOp", "havingValue", "having", "groupBy", "pivotColumns", "pivotResultColumns", "pivotResultNaming", "resultColumns");
  return (
    <Step n={n} stepKey="having" title={t("labels.having")}>
      <div className={styles.controls}>
        <select aria-label={named(t, "labels.having", "labels.column")} value={choiceOption(s.havingColumn)} onChange={(e) => put({ havingColumn: choiceOf(e.target.value) })}>
          <ColumnOptions none="Column" names={rules.havingChoices(s)} />
        </select>
        <OperatorSelect label={named(t, "labels.having", "controls.operator")} value={s.havingOp} onChange={(op) => put({ havingOp: op })} />
        <ValueField label={named(t, "labels.having", "filter.value")} op={s.havingOp} value={s.havingValue} onChange={(v) => put({ havingValue: v })} />
        <AddButton to="labels.having" onClick={() => flows.addHaving(ctx)} />
      </div>
      <EntryRows list="having" testId="having-list" entries={s.having} text={(i) => rules.describeHaving(s.having[i], t)} />
    </Step>
  );
}

function OrderStep({ n }: { n: number }) {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const put = usePut();
  const s = usePicked("orderPick", "orderDirection", "orderBy", "groupBy", "pivotColumns", "pivotResultColumns", "pivotResultNaming", "resultColumns");
  return (
    <Step n={n} stepKey="orderBy" title={t("labels.orderBy")}>
      <div className={styles.controls}>
        <select aria-label={named(t, "labels.orderBy", "labels.column")} value={choiceOption(s.orderPick)} onChange={(e) => put({ orderPick: choiceOf(e.target.value) })}>
          <ColumnOptions none={t("options.none")} names={rules.orderChoices(s)} />
        </select>
        <select
          aria-label={named(t, "labels.orderBy", "controls.direction")}
          value={s.orderDirection}
          onChange={(e) => put({ orderDirection: e.target.value as "ASC" | "DESC" })}
        >
          <option value="ASC">{t("options.asc")}</option>
          <option value="DESC">{t("options.dsc")}</option>
        </select>
        <AddButton to="labels.orderBy" onClick={() => flows.addOrder(ctx)} />
      </div>
      <EntryRows
        list="orderBy"
        testId="order-list"
        entries={s.orderBy}
        text={(i) => `${t("labels.orderBy")} ${s.orderBy[i].column} - ${s.orderBy[i].direction}`}
      />
    </Step>
  );
}

function Totals() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const s = usePicked("totalColumn", "totalRow");
  return (
    <div className={styles.totals}>
      <label>
        <input
          type="checkbox"
          checked={s.totalColumn}
          onChange={(e) => void flows.toggleTotal(ctx, "total_column", e.target.checked)}
        />
        {t("labels.totalColumn")}
      </label>
      <label>
        <input
          type="checkbox"
          checked={s.totalRow}
          onChange={(e) => void flows.toggleTotal(ctx, "total_row", e.target.checked)}
        />
        {t("labels.totalRow")}
      </label>
    </div>
  );
}

function Actions() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const put = usePut();
  const open = usePage((s) => s.groupSaveOpen);
  const shown = usePage((s) => rules.showsActions(s));
  if (!shown) return null;
  return (
    <div className={styles.actions}>
      {open && (
        <button type="button" className={styles.button} onClick={() => put({ groupSaveOpen: false })}>
          <BackIcon /> {t("labels.group")}
        </button>
      )}
      <button
        type="button"
        className={styles.button}
        data-testid="group-save"
        onClick={() => (open ? void flows.saveGroupSet(ctx) : put({ groupSaveOpen: true }))}
      >
        <SaveIcon /> {t("save")}
      </button>
      {!open && (
        <button type="button" className={`${styles.button} ${styles.primary}`} data-testid="group-apply" onClick={() => void applyGroup(ctx)}>
          <ApplyIcon /> {t("buttons.apply")}
        </button>
      )}
    </div>
  );
}

export default function GroupTab() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const saveOpen = usePage((s) => s.groupSaveOpen);
  const groupSteps = usePage((s) => rules.showsGroupSteps(s));
  const resultSteps = usePage((s) => rules.showsResultSteps(s));

  // Steps are numbered in the order they show.
  const steps: ((n: number) => ReactNode)[] = [(n) => <ConditionsStep key="conditions" n={n} />, (n) => <GroupByStep key="groupBy" n={n} />];
  if (groupSteps) steps.push((n) => <PivotStep key="pivot" n={n} />, (n) => <ResultStep key="result" n={n} />);
  if (resultSteps) steps.push((n) => <HavingStep key="having" n={n} />, (n) => <OrderStep key="orderBy" n={n} />);

  return (
    <section className={styles.tab} data-testid="group-tab">
      <div className={styles.head}>
        <span className={styles.headTitle}>{t("labels.groupBy")}</span>
        <button type="button" className={styles.button} title={t("buttons.reset")} onClick={() => flows.resetGroupState(ctx)}>
          <ResetIcon /> {t("buttons.reset")}
        </button>
      </div>

      {saveOpen ? (
        <GroupSavePanel />
      ) : (
        <div className={styles.builder}>{steps.map((step, i) => step(i + 1))}</div>
      )}
      {/* The totals are part of what a group set saves, so they stay in reach while saving. */}
      <Totals />

      <Actions />
    </section>
  );
}

function OperatorSelect({ label, value, onChange }: { label: string; value: string; onChange: (op: string) => void }) {
  const { t } = useTranslation();
  const tooltip = rules.OPERATORS.find((o) => o.op === value)?.tooltip;
  return (
    <select aria-label={label} title={tooltip} value={value} onChange={(e) => onChange(e.target.value)}>
      {rules.OPERATORS.map((o) => (
        <option key={o.op} value={o.op} title={o.tooltip}>
          {rules.operatorText(o.op, t)}
        </option>
      ))}
    </select>
  );
}

function ValueField({ label, op, value, onChange }: { label: string; op: string; value: string; onChange: (v: string) => void }) {
  return (
    <input
      aria-label={label}
      className={styles.field}
      placeholder={rules.placeholderFor(op)}
      disabled={!rules.takesValue(op)}
      value={value}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

/** "Add +", named with its step so that each reads apart, its visible text first. */
function AddButton({ to, onClick }: { to: string; onClick: () => void }) {
  const { t } = useTranslation();
  const text = `${t("buttons.add")} +`;
  return (
    <button type="button" className={styles.button} aria-label={`${text} ${t(to)}`} onClick={onClick}>
      {text}
    </button>
  );
}

/** A builder list of entries with ids: each a numbered row that can be dragged and deleted. */
function EntryRows({
  list,
  testId,
  entries,
  text,
}: {
  list: rules.EntryList;
  testId: string;
  entries: { id: string }[];
  text: (index: number) => string;
}) {
  const ctx = usePageCtx();
  return (
    <SortableList
      testId={testId}
      ids={entries.map((e) => e.id)}
      onMove={(a, b) => flows.reorder(ctx, list, a, b)}
      render={(id, i) => <Row index={i} text={text(i)} onDelete={() => flows.deleteEntry(ctx, list, id)} />}
    />
  );
}

function Row({ index, text, onDelete, children }: { index: number; text: string; onDelete: () => void; children?: ReactNode }) {
  const { t } = useTranslation();
  return (
    <div className={styles.row}>
      <span className={styles.position}>{index + 1}</span>
      <span className={styles.text}>{text}</span>
      {children}
      <button
        type="button"
        className={styles.delete}
        title={t("buttons.delete")}
        aria-label={t("buttons.delete")}
        onPointerDown={(e) => e.stopPropagation()}
        onClick={onDelete}
      >
        <DeleteIcon size={14} />
      </button>
    </div>
  );
}
