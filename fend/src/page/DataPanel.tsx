"use client";
// The data panel: sheet, column search and list, the view tabs with the
// counts, the preview and the save controls.
import { useState } from "react";
import PanelBoundary from "../ui/PanelBoundary";
import { useTranslation } from "../i18n/TranslationProvider";
import { FolderIcon, SaveIcon, TriangleDownIcon, TriangleUpIcon } from "../ui/icons";
import { usePage, usePageCtx } from "../session/PageContext";
import { set } from "../session/pageStore";
import { toggleSelected } from "../session/selection";
import { changeSheet } from "../session/flows";
import { saveView } from "../workflows/save";
import { changeRowMode } from "../preview/preview";
import { countsLine, matchingColumns, selectViewTab, shownFileLine } from "./screen";
import { openFolderOf } from "../ui/openFolder";
import type { RowMode, SaveType, View } from "../model/mainState";
import { NameOptions, SaveTypeOptions } from "../ui/Options";
import PreviewTable from "../preview/PreviewTable";
import styles from "./DataPanel.module.css";

export default function DataPanel() {
  return (
    <section className={styles.panel}>
      <PanelHead />
      <ColumnList />
      <PreviewHead />
      <Preview />
      <SaveControls />
    </section>
  );
}

/** The preview table; one that failed to draw gets a fresh try with another file or view. */
function Preview() {
  const { t } = useTranslation();
  const masterPath = usePage((s) => s.masterPath);
  const view = usePage((s) => s.previewView);
  return (
    <PanelBoundary key={`${view}:${masterPath ?? ""}`} message={t("message.panelFailed")}>
      <PreviewTable />
    </PanelBoundary>
  );
}

function PanelHead() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const sheets = usePage((s) => s.sheetNames);
  const active = usePage((s) => s.activeSheet);
  const search = usePage((s) => s.columnSearch);
  const visible = usePage((s) => s.columnListVisible);
  return (
    <div className={styles.head}>
      {sheets.length > 1 && (
        <select
          className={styles.select}
          title="Excel sheet"
          aria-label={t("labels.sheet")}
          value={active}
          onChange={(e) => void changeSheet(ctx, e.target.value)}
          data-testid="sheet-select"
        >
          <NameOptions names={sheets} />
        </select>
      )}
      <span className={styles.label}>{t("labels.columns")}</span>
      <input
        className={styles.search}
        type="search"
        placeholder={t("placeholders.search")}
        aria-label={`${t("labels.columns")}: ${t("placeholders.search")}`}
        value={search}
        onChange={(e) => set(ctx, { columnSearch: e.target.value })}
        data-testid="column-search"
      />
      <button
        type="button"
        className={styles.iconButton}
        title={t("buttons.toggleColumns")}
        onClick={() => set(ctx, { columnListVisible: !visible })}
        data-testid="toggle-columns"
      >
        {visible ? <TriangleDownIcon size={12} /> : <TriangleUpIcon size={12} />}
      </button>
    </div>
  );
}

function ColumnList() {
  const columns = usePage((s) => s.columns);
  const search = usePage((s) => s.columnSearch);
  const visible = usePage((s) => s.columnListVisible);
  const ctx = usePageCtx();
  const selected = usePage((s) => s.selectedCols);
  const toggle = (column: string) => toggleSelected(ctx, column);
  const [dragOver, setDragOver] = useState(false);
  if (!visible) return null;
  const shown = matchingColumns(columns, search);
  return (
    <div
      className={`${styles.columns} ${dragOver ? styles.dragOver : ""}`}
      onDragEnter={() => setDragOver(true)}
      onDragOver={() => setDragOver(true)}
      onDragLeave={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setDragOver(false);
      }}
      onDrop={() => setDragOver(false)}
      data-testid="column-list"
    >
      {columns.length === 0 ? (
        <span className={styles.hint}>Drop a CSV / Excel file here, or click the file name above</span>
      ) : shown.length === 0 ? (
        <span className={styles.hint}>No matching columns</span>
      ) : (
        shown.map((c) => (
          <button
            key={c}
            type="button"
            className={`${styles.chip} ${selected.includes(c) ? styles.selected : ""}`}
            title={c}
            onClick={() => toggle(c)}
            data-testid="column-chip"
          >
            {c}
          </button>
        ))
      )}
    </div>
  );
}

const VIEWS: [View, string][] = [
  ["filtered", "labels.filtered"],
  ["grouped", "labels.grouped"],
];

function PreviewHead() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const view = usePage((s) => s.previewView);
  const counts = usePage((s) => countsLine(s, t));
  const file = usePage((s) => shownFileLine(s.masterPath, t));
  return (
    <div className={styles.previewHead}>
      {VIEWS.map(([v, label]) => (
        <button
          key={v}
          type="button"
          className={`${styles.viewTab} ${view === v ? styles.viewActive : ""}`}
          aria-pressed={view === v}
          onClick={() => void selectViewTab(ctx, v)}
          data-testid={`view-${v}`}
        >
          {t(label)}
        </button>
      ))}
      <span className={styles.shownFile} title={file} data-testid="preview-file">
        {file}
      </span>
      <span className={styles.counts} data-testid="preview-counts">
        {counts}
      </span>
    </div>
  );
}

const MODES: [RowMode, string][] = [
  ["peek", "labels.peek"],
  ["head", "labels.head"],
  ["tail", "labels.tail"],
  ["full", "labels.full"],
];

function SaveControls() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const mode = usePage((s) => s.rowMode);
  const saveName = usePage((s) => s.saveName);
  const saveType = usePage((s) => s.saveType);
  const masterPath = usePage((s) => s.masterPath);
  return (
    <div className={styles.save}>
      <div className={styles.modes}>
        {MODES.map(([m, label]) => (
          <button
            key={m}
            type="button"
            className={`${styles.mode} ${mode === m ? styles.modeActive : ""}`}
            aria-pressed={mode === m}
            onClick={() => void changeRowMode(ctx, m)}
            data-testid={`row-mode-${m}`}
          >
            {t(label)}
          </button>
        ))}
      </div>
      <span className={styles.spacer} />
      <input
        className={styles.name}
        type="text"
        placeholder={t("placeholders.optionalNewName")}
        aria-label={t("controls.newFileName")}
        value={saveName}
        onChange={(e) => set(ctx, { saveName: e.target.value })}
        data-testid="save-name"
      />
      <select
        className={styles.select}
        value={saveType}
        aria-label={t("controls.fileType")}
        onChange={(e) => set(ctx, { saveType: e.target.value as SaveType })}
        data-testid="save-type"
      >
        <SaveTypeOptions />
      </select>
      <button type="button" className={styles.primary} onClick={() => void saveView(ctx)} data-testid="save-view">
        {t("save")}
        <SaveIcon size={14} />
      </button>
      {masterPath && (
        <button
          type="button"
          className={styles.iconButton}
          title={t("buttons.viewInFolder")}
          onClick={() => void openFolderOf(masterPath)}
          data-testid="view-in-folder"
        >
          <FolderIcon />
        </button>
      )}
    </div>
  );
}
