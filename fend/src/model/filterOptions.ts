// The filter vocabulary as the tab offers it: option groups, the group of a
// name, and the value placeholders. Names always travel in English; only the
// option texts are translated.
import type { Translate } from "../i18n/t";

export type { Translate };

export type FilterGroupKey = "clean" | "modify" | "contains" | "list" | "position" | "exact" | "compare";

const FILTER_GROUPS: ReadonlyArray<{ key: FilterGroupKey; names: readonly string[] }> = [
  { key: "clean", names: ["delete duplicates", "delete all if duplicates", "delete empty cells", "delete non-empty cells"] },
  { key: "modify", names: ["replace", "math", "char extract"] },
  { key: "contains", names: ["only contains", "delete contains"] },
  { key: "list", names: ["is in", "not in"] },
  { key: "position", names: ["starts with", "not starts with", "ends with", "not ends with"] },
  { key: "exact", names: ["is exactly", "not exactly"] },
  {
    key: "compare",
    names: ["= equals", "!= not equals", "< less than", "<= less than or equals", "> greater than", ">= greater or equals"],
  },
];

function filterGroupOf(name: string): FilterGroupKey | undefined {
  return FILTER_GROUPS.find((g) => g.names.includes(name))?.key;
}

export const isCleanFilter = (name: string): boolean => filterGroupOf(name) === "clean";
export const isModifyFilter = (name: string): boolean => filterGroupOf(name) === "modify";

/** No filter chosen: the form's "None" or nothing at all. */
export const isNoFilter = (name: string): boolean => name === "" || name === "None";

export interface FilterOption {
  value: string;
  text: string;
  title: string;
}

export interface FilterOptionGroup {
  key: FilterGroupKey | "other";
  label: string;
  options: FilterOption[];
}

/** One group per filter group holding an offered name; the rest under "other". */
export function filterOptionGroups(offered: readonly string[], t: Translate): FilterOptionGroup[] {
  const option = (name: string): FilterOption => ({ value: name, text: t(`filter.${name}`), title: name });
  const groups: FilterOptionGroup[] = [];
  for (const g of FILTER_GROUPS) {
    const names = g.names.filter((n) => offered.includes(n));
    if (names.length > 0) groups.push({ key: g.key, label: t(`filterGroups.${g.key}`), options: names.map(option) });
  }
  const rest = offered.filter((n, i) => filterGroupOf(n) === undefined && offered.indexOf(n) === i);
  if (rest.length > 0) groups.push({ key: "other", label: t("filterGroups.other"), options: rest.map(option) });
  return groups;
}

const CASE_FREE = new Set(["is exactly", "not exactly", "only contains", "delete contains"]);

/** The placeholder a filter has of its own, or undefined. */
function filterPlaceholder(name: string, t: Translate): string | undefined {
  if (name === "replace") {
    return `${t("filter.oldNew")}, ${t("filter.oldNew")}, (${t("filter.caseInsensitive")})`;
  }
  if (CASE_FREE.has(name)) return `${t("filter.value")} (${t("filter.caseInsensitive")})`;
  if (name === "char extract") return t("filter.charExtract");
  if (name === "math") return "e.g., *2, /4, +3, -5, mod 2, round(2), sqrt";
  return undefined;
}

/** The filter form's value placeholder after choosing a filter name. */
export function formPlaceholder(name: string, dtype: string | undefined, t: Translate): string {
  if (isCleanFilter(name) || name === "is in" || name === "not in") return "";
  const own = filterPlaceholder(name, t);
  if (own !== undefined) return own;
  if (dtype === "datetime64[ns]") return "yyyy-mm-dd";
  return `${t("filter.value")}, ${t("filter.value")}, ...`;
}

/** The condition value placeholder of the new-column panel. */
export function conditionPlaceholder(name: string, t: Translate): string {
  if (isCleanFilter(name)) return "";
  return filterPlaceholder(name, t) ?? name;
}
