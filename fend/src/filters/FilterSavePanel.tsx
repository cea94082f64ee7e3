"use client";
// Saving the filter set: its name and a preview of what the set will hold.
import { useTranslation } from "../i18n/TranslationProvider";
import { SaveIcon } from "../ui/icons";
import { usePage, usePageCtx } from "../session/PageContext";
import { FilterList } from "./FilterList";
import { saveFilterSet } from "./flows";
import { recipesForPreview, recipeText } from "./recipeText";
import styles from "./FiltersTab.module.css";

export function FilterSavePanel() {
  const ctx = usePageCtx();
  const { t } = useTranslation();
  const name = usePage((s) => s.filterSetName);
  const sheet = usePage((s) => s.activeSheet);
  const recipes = usePage((s) => s.recipes);
  const selected = usePage((s) => s.selectedCols);
  return (
    <section className={styles.panel} data-testid="filter-save-panel">
      <div className={styles.row}>
        <label className={styles.label} htmlFor="filter-set-name">
          {t("labels.filterName")}:
        </label>
        <input
          id="filter-set-name"
          className={styles.field}
          value={name}
          placeholder={t("placeholders.optionalDefaultFilter")}
          onChange={(e) => ctx.store.setState({ filterSetName: e.target.value })}
        />
        <button type="button" className={styles.primary} onClick={() => void saveFilterSet(ctx)}>
          <SaveIcon size={14} />
          {t("buttons.saveFilters")}
        </button>
      </div>
      <div className={styles.preview}>
        <div className={styles.label}>{t("labels.savingFilePreview")}</div>
        {sheet !== "" && (
          <div>
            <div className={styles.label}>{t("labels.sheet")}</div>
            <div className={styles.previewItem}>{sheet}</div>
          </div>
        )}
        <div>
          <div className={styles.label}>{t("labels.newColumns")}</div>
          {recipesForPreview(recipes, selected).map(({ recipe, selected: on }) => (
            <div key={recipe.column} className={`${styles.previewItem} ${on ? "" : styles.dim}`}>
              {recipeText(recipe, t)}
            </div>
          ))}
        </div>
        <div>
          <div className={styles.label}>{t("labels.filters")}</div>
          <FilterList />
        </div>
        <div>
          <div className={styles.label}>
            {t("labels.selectedColumns")} : {selected.length}
          </div>
          <div className={styles.previewItem}>{selected.join(", ")}</div>
        </div>
      </div>
    </section>
  );
}
