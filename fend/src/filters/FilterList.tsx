"use client";
// The filter list: each entry with its Edit and Delete buttons.
import { useTranslation } from "../i18n/TranslationProvider";
import { DeleteIcon, EditIcon } from "../ui/icons";
import { usePage, usePageCtx } from "../session/PageContext";
import { describeFilterEntry } from "./filterList";
import { deleteFilter, editFilter } from "./flows";
import styles from "./FiltersTab.module.css";

export function FilterList() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const list = usePage((s) => s.filterList);
  if (list.length === 0) return null;
  return (
    <ul className={styles.list} data-testid="filter-list">
      {list.map((e) => (
        <li key={e.id} className={styles.entry}>
          <span className={styles.entryText}>
            <span className={styles.entryColumn}>{e.column}</span>
            {describeFilterEntry(e, t)}
          </span>
          <button type="button" className={styles.iconButton} title="Edit" onClick={() => editFilter(ctx, e.id)}>
            <EditIcon size={14} />
          </button>
          <button type="button" className={`${styles.iconButton} ${styles.danger}`} title="Delete" onClick={() => deleteFilter(ctx, e.id)}>
            <DeleteIcon size={14} />
          </button>
        </li>
      ))}
    </ul>
  );
}
