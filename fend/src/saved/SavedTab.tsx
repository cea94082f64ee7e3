"use client";
// The Saved tab: the quick row, search and order, and the saved sets with
// their rename field, bodies and replays. Logic lives in ./flows and ./list.
import { useEffect, useMemo, useRef, type KeyboardEvent, type MouseEvent } from "react";
import { usePage, usePageCtx } from "../session/PageContext";
import { useTranslation } from "../i18n/TranslationProvider";
import type { SaveType } from "../model/mainState";
import { SaveTypeOptions } from "../ui/Options";
import { set, type PageCtx } from "../session/pageStore";
import { describeFromColumns } from "../model/recipes";
import type { RecipeTerms } from "../model/filtersState";
import { EditIcon, FiltersIcon, FolderIcon, GroupIcon, DeleteIcon, SaveIcon, SortIcon } from "../ui/icons";
import { baseName } from "../base/paths";
import { namedEntries, nextSort, quickSizeWanted, sortInfo, visibleEntries, type ListedEntry, type SetKind } from "./list";
import { filterSetBody, groupSetBody, type BodySection } from "./describe";
import {
  cancelRename,
  deleteFilterSet,
  leaveRenameField,
  deleteGroupSet,
  openSetFolder,
  quickApplySave,
  renameSavedSet,
  setQuickWindowSize,
  startRename,
  toggleExpanded,
} from "./flows";
import type { SavedEntry } from "../model/savedState";
import styles from "./SavedTab.module.css";

const stop = (e: MouseEvent | KeyboardEvent) => e.stopPropagation();

function QuickRow() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const filterSets = usePage((s) => s.filterSets);
  const groupSets = usePage((s) => s.groupSets);
  const quickSetPath = usePage((s) => s.quickSetPath);
  const quickSaveName = usePage((s) => s.quickSaveName);
  const quickSaveType = usePage((s) => s.quickSaveType);
  const options = (list: SavedEntry[]) =>
    namedEntries(list).map((e) => (
      <option key={e.name} value={e.name}>
        {baseName(e.name)}
      </option>
    ));
  return (
    <div className={styles.quickRow}>
      <select
        className={styles.setSelect}
        aria-label={t("controls.quickSet")}
        value={quickSetPath}
        onChange={(e) => set(ctx, { quickSetPath: e.target.value })}
      >
        <optgroup label={t("labels.filters")}>{options(filterSets)}</optgroup>
        <optgroup label={t("labels.groupSets")}>{options(groupSets)}</optgroup>
      </select>
      <input
        className={styles.nameField}
        aria-label={t("controls.newFileName")}
        placeholder={t("placeholders.optionalNewName")}
        value={quickSaveName}
        onChange={(e) => set(ctx, { quickSaveName: e.target.value })}
      />
      <select
        aria-label={t("controls.fileType")}
        value={quickSaveType}
        onChange={(e) => set(ctx, { quickSaveType: e.target.value as SaveType })}
      >
        <SaveTypeOptions />
      </select>
      <button type="button" className={styles.saveButton} onClick={() => void quickApplySave(ctx)}>
        <SaveIcon /> {t("save")}
      </button>
    </div>
  );
}

function SearchRow() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const search = usePage((s) => s.savedSearch);
  const sort = usePage((s) => s.savedSort);
  const hasFilters = usePage((s) => s.filterSets.length > 0);
  const hasGroups = usePage((s) => s.groupSets.length > 0);
  const info = sortInfo(sort);
  return (
    <div className={styles.searchRow}>
      <input
        className={styles.search}
        aria-label={t("controls.searchSets")}
        placeholder={t("placeholders.search")}
        value={search}
        onChange={(e) => set(ctx, { savedSearch: e.target.value })}
      />
      <button
        type="button"
        className={styles.iconButton}
        title={`Sort: ${info.long}`}
        aria-label={t("controls.sortOrder")}
        onClick={() => set(ctx, (s) => ({ savedSort: nextSort(s.savedSort) }))}
      >
        <SortIcon />
      </button>
      <span className={styles.sortLabel}>{info.short}</span>
      <span className={styles.spacer} />
      {hasFilters && (
        <button type="button" className={styles.folderButton} title={t("buttons.filtersFolder")} onClick={() => void openSetFolder(ctx, "filter")}>
          F <FolderIcon />
        </button>
      )}
      {hasGroups && (
        <button type="button" className={styles.folderButton} title={t("buttons.groupFolder")} onClick={() => void openSetFolder(ctx, "group")}>
          G <FolderIcon />
        </button>
      )}
    </div>
  );
}

function RenameField() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const text = usePage((s) => s.renameText);
  const refused = usePage((s) => s.renameRefused);
  const field = useRef<HTMLInputElement>(null);
  // A refusal that came after a click elsewhere left the field without focus:
  // it takes it back, so the next click elsewhere cancels.
  useEffect(() => {
    if (refused !== null) field.current?.focus();
  }, [refused]);
  return (
    <input
      ref={field}
      className={styles.renameField}
      aria-label={t("controls.newName")}
      autoFocus
      value={text}
      onChange={(e) => set(ctx, { renameText: e.target.value })}
      onClick={stop}
      onMouseDown={stop}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter") void renameSavedSet(ctx);
        else if (e.key === "Escape") cancelRename(ctx);
      }}
      onBlur={() => void leaveRenameField(ctx)}
    />
  );
}

function Body({ sections }: { sections: BodySection[] }) {
  return (
    <>
      {sections.map((section, i) => (
        <div key={i} className={styles.section}>
          {section.heading !== undefined && <div className={styles.heading}>{section.heading}</div>}
          {section.items.map((lines, j) => (
            <div key={j} className={section.heading !== undefined ? styles.item : styles.line}>
              {lines.map((line, k) => (
                <div key={k}>{line}</div>
              ))}
            </div>
          ))}
        </div>
      ))}
    </>
  );
}

function SetItem({ item, edit }: { item: ListedEntry; edit: EditSet }) {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const expanded = usePage((s) => s.expanded.includes(item.name));
  const renaming = usePage((s) => s.renameTarget?.path === item.name && s.renameTarget.kind === item.kind);
  const isFilter = item.kind === "filter";
  const base = baseName(item.name);
  const sections = useMemo(() => {
    if (!expanded) return [];
    const describe = (terms: RecipeTerms) => describeFromColumns(terms, t);
    return isFilter ? filterSetBody(item.entry.data, t, describe) : groupSetBody(item.entry.data, t, describe);
  }, [expanded, isFilter, item.entry.data, t]);
  return (
    <li className={`${styles.entry} ${expanded ? styles.open : ""}`} data-kind={item.kind}>
      <div className={styles.head} onClick={() => toggleExpanded(ctx, item.name)}>
        {renaming ? (
          <RenameField />
        ) : (
          <span className={styles.name} title={item.name}>
            {isFilter ? base : `Group: ${base}`}
          </span>
        )}
        <button
          type="button"
          className={styles.iconButton}
          title={t(isFilter ? "buttons.renameFilter" : "buttons.renameGroup")}
          onClick={(e) => {
            e.stopPropagation();
            startRename(ctx, item);
          }}
        >
          <EditIcon />
        </button>
        <span className={styles.spacer} />
        <button
          type="button"
          className={styles.iconButton}
          title={t(isFilter ? "buttons.editFilter" : "buttons.editGroup")}
          onClick={(e) => {
            e.stopPropagation();
            void edit(ctx, item.entry, item.kind);
          }}
        >
          {isFilter ? <FiltersIcon /> : <GroupIcon />}
        </button>
      </div>
      {expanded && (
        <div className={styles.body}>
          <Body sections={sections} />
          {base !== "" && (
            <button
              type="button"
              className={styles.deleteButton}
              title={t("buttons.delete")}
              onClick={() => void (isFilter ? deleteFilterSet(ctx, item.entry) : deleteGroupSet(ctx, item.entry))}
            >
              <DeleteIcon /> {t("buttons.delete")}
            </button>
          )}
        </div>
      )}
    </li>
  );
}

/** Replays a saved set on the loaded file (the page gives the replay). */
export type EditSet = (ctx: PageCtx, entry: SavedEntry, kind: SetKind) => Promise<void>;

export default function SavedTab({ edit }: { edit: EditSet }) {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const filterSets = usePage((s) => s.filterSets);
  const groupSets = usePage((s) => s.groupSets);
  const search = usePage((s) => s.savedSearch);
  const sort = usePage((s) => s.savedSort);
  const expanded = usePage((s) => s.expanded);
  const activeTab = usePage((s) => s.activeTab);
  const quickMode = usePage((s) => s.ui.quick_mode);
  const list = useMemo(() => visibleEntries(filterSets, groupSets, search, sort), [filterSets, groupSets, search, sort]);

  // In quick mode the window follows the expanded entries.
  useEffect(() => {
    const height = quickSizeWanted(quickMode, activeTab, expanded.length);
    if (height !== undefined) void setQuickWindowSize(ctx, height ?? undefined);
  }, [ctx, quickMode, activeTab, expanded]);

  return (
    <div className={styles.tab} data-tab="saved">
      <QuickRow />
      <SearchRow />
      <ul className={styles.list} aria-label={t("controls.savedSets")}>
        {list.map((item) => (
          <SetItem key={`${item.kind}:${item.name}`} item={item} edit={edit} />
        ))}
      </ul>
    </div>
  );
}
