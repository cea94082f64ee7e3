"use client";
// The group-set save panel: the name, the Save button and what will be saved.
import { useShallow } from "zustand/react/shallow";
import { usePage, usePageCtx } from "../session/PageContext";
import { set } from "../session/pageStore";
import { useTranslation } from "../i18n/TranslationProvider";
import { SaveIcon } from "../ui/icons";
import { saveGroupSet } from "./flows";
import { saveSummary } from "./summary";
import styles from "./GroupTab.module.css";

export default function GroupSavePanel() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const name = usePage((s) => s.groupSetName);
  const src = usePage(
    useShallow((s) => ({
      activeSheet: s.activeSheet,
      headerRow: s.headerRow,
      groupBy: s.groupBy,
      pivotColumns: s.pivotColumns,
      conditions: s.conditions,
      resultColumns: s.resultColumns,
      having: s.having,
      orderBy: s.orderBy,
      recipes: s.recipes,
    })),
  );
  const summary = saveSummary(src, t);
  return (
    <div className={styles.savePanel} data-testid="group-save-panel">
      <div className={styles.controls}>
        <label className={styles.saveLabel}>
          {t("labels.groupsetName")}:
          <input
            className={styles.field}
            placeholder="Optional | Default: my_group"
            value={name}
            onChange={(e) => set(ctx, { groupSetName: e.target.value })}
          />
        </label>
        <button type="button" className={styles.button} onClick={() => void saveGroupSet(ctx)}>
          <SaveIcon /> {t("save")}
        </button>
      </div>
      <table className={styles.summary}>
        <tbody>
          {summary.sheet !== null && (
            <tr>
              <th>{t("labels.sheet")}</th>
              <td>{summary.sheet}</td>
            </tr>
          )}
          {summary.headerRow !== null && (
            <tr>
              <th>Header Row</th>
              <td>{summary.headerRow}</td>
            </tr>
          )}
          {summary.sections.map((sec) => (
            <tr key={sec.label}>
              <th>{sec.label}</th>
              <td>
                {sec.lines.length === 0 ? (
                  <span className={styles.empty}>{sec.empty}</span>
                ) : (
                  sec.lines.map((line, i) => <div key={i}>{line}</div>)
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
