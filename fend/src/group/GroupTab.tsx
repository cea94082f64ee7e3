"use client";
// The Group tab: numbered builder steps, the totals, the actions and the
// group-set save panel. All rules live in builder.ts and flows.ts.
import type { ReactNode } from "react";
import { useShallow } from "zustand/react/shallow";
import { usePage, usePageCtx } from "../session/PageContext";
import { set, type PageState } from "../session/pageStore";
import { applyGroup } from "../session/flows";
import { useTranslation } from "../i18n/TranslationProvider";
import { ApplyIcon, BackIcon, DeleteIcon, ResetIcon, SaveIcon } from "../ui/icons";
import * as rules from "./builder";
import * as flows from "./flows";
import { initialGroupState, type GroupState, type Join, type PivotDirection } from "../model/groupState";
import { NameOptions } from "../ui/Options";
import { pivotDirection } from "../model/groupRequests";
import SortableList from "./SortableList";
import GroupSavePanel from "./GroupSavePanel";
import styles from "./GroupTab.module.css";

type TabState = GroupState & Pick<PageState, "columns">;

const pickState = (s: PageState): TabState => {
  const out = {} as Record<string, unknown>;
  for (const k of GROUP_KEYS) out[k] = s[k];
  out.columns = s.columns;
  return out as unknown as TabState;
};

const GROUP_KEYS = Object.keys(initialGroupState()) as (keyof GroupState)[];

export default function GroupTab() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const s = usePage(useShallow(pickState));
  const put = (patch: Partial<GroupState>) => set(ctx, patch);

  const steps: { key: string; title: string; body: ReactNode }[] = [];

  steps.push({
    key: "conditions",
    title: t("labels.conditions"),
    body: (
      <>
        <div className={styles.controls}>
          <select aria-label="join" value={s.condJoin} onChange={(e) => put({ condJoin: e.target.value as Join })}>
            <option value="AND">AND</option>
            <option value="OR">OR</option>
          </select>
          <select aria-label="condition column" value={s.condColumn} onChange={(e) => put({ condColumn: e.target.value })}>
            <option value="None">Column</option>
            <NameOptions names={s.columns} />
          </select>
          <OperatorSelect label="condition operator" value={s.condOp} onChange={(op) => put({ condOp: op })} />
          <ValueField label="condition value" op={s.condOp} value={s.condValue} onChange={(v) => put({ condValue: v })} />
          <AddButton label="add condition" onClick={() => flows.addCondition(ctx)} />
        </div>
        <SortableList
          testId="condition-list"
          ids={s.conditions.map((c) => c.id)}
          onMove={(a, b) => flows.reorder(ctx, "conditions", a, b)}
          render={(id, i) => {
            const c = s.conditions[i];
            return (
              <div className={styles.entryBody}>
                {i > 0 && <span className={styles.connector}>{c.join}</span>}
                <Row index={i} text={rules.describeCondition(c)} onDelete={() => flows.deleteEntry(ctx, "conditions", id)} />
              </div>
            );
          }}
        />
      </>
    ),
  });

  steps.push({
    key: "groupBy",
    title: t("labels.groupBy"),
    body: (
      <>
        <div className={styles.controls}>
          <select aria-label="group by column" value={s.gbPick} onChange={(e) => put({ gbPick: e.target.value })}>
            <option value="None">{t("options.none")}</option>
            <NameOptions names={s.columns} />
          </select>
          <AddButton label="add group by" onClick={() => flows.addGroupBy(ctx)} />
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
      </>
    ),
  });

  if (rules.showsGroupSteps(s)) {
    steps.push({
      key: "pivot",
      title: t("labels.pivotColumn"),
      body: (
        <>
          <div className={styles.controls}>
            <select aria-label="pivot column" value={s.pivotPick} onChange={(e) => put({ pivotPick: e.target.value })}>
              <option value="None">{t("options.none")}</option>
              <NameOptions names={rules.pivotChoices(s.columns, s)} />
            </select>
            <AddButton label="add pivot column" onClick={() => flows.addPivot(ctx)} />
          </div>
          <SortableList
            testId="pivot-list"
            ids={s.pivotColumns}
            onMove={(a, b) => flows.reorder(ctx, "pivotColumns", a, b)}
            render={(c, i) => (
              <Row index={i} text={c} onDelete={() => flows.deleteName(ctx, "pivotColumns", c)}>
                <select
                  aria-label={`sort of ${c}`}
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
        </>
      ),
    });

    const alias = rules.defaultAlias(s.resultColPick, s.aggPick);
    steps.push({
      key: "result",
      title: t("labels.groupResultColumns"),
      body: (
        <>
          <div className={styles.controls}>
            <select aria-label="aggregation" value={s.aggPick} onChange={(e) => flows.chooseAgg(ctx, e.target.value)}>
              <option value="None">{t("options.none")}</option>
              {rules.AGGREGATIONS.map((a) => <option key={a.agg} value={a.agg}>{t(a.label)}</option>)}
            </select>
            <select aria-label="result column" value={s.resultColPick} onChange={(e) => flows.chooseResultColumn(ctx, e.target.value)}>
              <option value="None">{t("options.none")}</option>
              <NameOptions names={rules.resultColumnChoices(s.columns, s)} />
            </select>
            <input
              aria-label="result name"
              className={styles.field}
              placeholder={alias}
              value={s.resultName}
              onChange={(e) => put({ resultName: e.target.value })}
            />
            <AddButton label="add result" onClick={() => flows.addResult(ctx)} />
          </div>
          <EntryRows
            list="resultColumns"
            testId="result-list"
            entries={s.resultColumns}
            text={(i) => rules.describeResult(s.resultColumns[i])}
          />
        </>
      ),
    });
  }

  if (rules.showsResultSteps(s)) {
    steps.push({
      key: "having",
      title: t("labels.having"),
      body: (
        <>
          <div className={styles.controls}>
            <select aria-label="having column" value={s.havingColumn} onChange={(e) => put({ havingColumn: e.target.value })}>
              <option value="None">Column</option>
              <NameOptions names={rules.havingChoices(s)} />
            </select>
            <OperatorSelect label="having operator" value={s.havingOp} onChange={(op) => put({ havingOp: op })} />
            <ValueField label="having value" op={s.havingOp} value={s.havingValue} onChange={(v) => put({ havingValue: v })} />
            <AddButton label="add having" onClick={() => flows.addHaving(ctx)} />
          </div>
          <EntryRows list="having" testId="having-list" entries={s.having} text={(i) => rules.describeHaving(s.having[i])} />
        </>
      ),
    });

    steps.push({
      key: "orderBy",
      title: t("labels.orderBy"),
      body: (
        <>
          <div className={styles.controls}>
            <select aria-label="order column" value={s.orderPick} onChange={(e) => put({ orderPick: e.target.value })}>
              <option value="None">{t("options.none")}</option>
              <NameOptions names={rules.orderChoices(s)} />
            </select>
            <select
              aria-label="order direction"
              value={s.orderDirection}
              onChange={(e) => put({ orderDirection: e.target.value as "ASC" | "DESC" })}
            >
              <option value="ASC">{t("options.asc")}</option>
              <option value="DESC">{t("options.dsc")}</option>
            </select>
            <AddButton label="add order" onClick={() => flows.addOrder(ctx)} />
          </div>
          <EntryRows
            list="orderBy"
            testId="order-list"
            entries={s.orderBy}
            text={(i) => `${t("labels.orderBy")} ${s.orderBy[i].column} - ${s.orderBy[i].direction}`}
          />
        </>
      ),
    });
  }

  return (
    <section className={styles.tab} data-testid="group-tab">
      <div className={styles.head}>
        <span className={styles.headTitle}>{t("labels.groupBy")}</span>
        <button type="button" className={styles.button} title={t("buttons.reset")} onClick={() => flows.resetGroupState(ctx)}>
          <ResetIcon /> {t("buttons.reset")}
        </button>
      </div>

      {s.groupSaveOpen ? (
        <GroupSavePanel />
      ) : (
        <div className={styles.builder}>
          {steps.map((step, i) => (
            <div key={step.key} className={styles.step} data-testid={`step-${step.key}`}>
              <span className={styles.stepNumber}>{i + 1}</span>
              <div className={styles.stepTitle}>{step.title}</div>
              {step.body}
            </div>
          ))}
          <div className={styles.totals}>
            <label>
              <input
                type="checkbox"
                aria-label="total column"
                checked={s.totalColumn}
                onChange={(e) => void flows.toggleTotal(ctx, "total_column", e.target.checked)}
              />
              {t("labels.totalColumn")}
            </label>
            <label>
              <input
                type="checkbox"
                aria-label="total row"
                checked={s.totalRow}
                onChange={(e) => void flows.toggleTotal(ctx, "total_row", e.target.checked)}
              />
              {t("labels.totalRow")}
            </label>
          </div>
        </div>
      )}

      {rules.showsActions(s) && (
        <div className={styles.actions}>
          {s.groupSaveOpen && (
            <button type="button" className={styles.button} onClick={() => put({ groupSaveOpen: false })}>
              <BackIcon /> {t("labels.group")}
            </button>
          )}
          <button
            type="button"
            className={styles.button}
            data-testid="group-save"
            onClick={() => (s.groupSaveOpen ? void flows.saveGroupSet(ctx) : put({ groupSaveOpen: true }))}
          >
            <SaveIcon /> {t("save")}
          </button>
          {!s.groupSaveOpen && (
            <button type="button" className={`${styles.button} ${styles.primary}`} data-testid="group-apply" onClick={() => void applyGroup(ctx)}>
              <ApplyIcon /> {t("buttons.apply")}
            </button>
          )}
        </div>
      )}
    </section>
  );
}

function OperatorSelect({ label, value, onChange }: { label: string; value: string; onChange: (op: string) => void }) {
  const tooltip = rules.OPERATORS.find((o) => o.op === value)?.tooltip;
  return (
    <select aria-label={label} title={tooltip} value={value} onChange={(e) => onChange(e.target.value)}>
      {rules.OPERATORS.map((o) => (
        <option key={o.op} value={o.op} title={o.tooltip}>
          {o.op}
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

function AddButton({ label, onClick }: { label: string; onClick: () => void }) {
  const { t } = useTranslation();
  return (
    <button type="button" className={styles.button} aria-label={label} onClick={onClick}>
      {t("buttons.add")} +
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
