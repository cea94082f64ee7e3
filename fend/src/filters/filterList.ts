// The filter list: the checks of the Add button and how an entry reads.
import { validateCharExtract } from "./charExtract";
import { isNoFilter, type Translate } from "../model/filterOptions";
import type { FilterEntry, FilterSort } from "../model/filtersState";
import { isChosen, type ColumnChoice } from "../base/choice";

export interface FilterForm {
  column: ColumnChoice;
  name: string;
  value: string;
  sort: FilterSort;
}

export type AddFilterOutcome =
  | { kind: "added"; entry: FilterEntry }
  /** The entry is already in the list; the form is reset all the same. */
  | { kind: "exists" }
  /** Refused before anything changes; errorKey is the message's key. */
  | { kind: "refused"; errorKey: string };

const sameFilter = (a: Omit<FilterEntry, "id">, b: Omit<FilterEntry, "id">): boolean =>
  a.column === b.column && a.name === b.name && a.value === b.value && a.sort === b.sort;

/** Checks the form in order; id is used only when the entry is added. */
export function checkNewFilter(form: FilterForm, list: readonly FilterEntry[], id: string): AddFilterOutcome {
  if (isNoFilter(form.name) && form.sort === "None") return { kind: "refused", errorKey: "message.selectFilter" };
  if (!isChosen(form.column)) return { kind: "refused", errorKey: "message.selectFilter" };
  let value = form.value;
  if (form.name === "char extract") {
    const check = validateCharExtract(value);
    if (!check.isValid) return { kind: "refused", errorKey: check.errorKey };
    value = check.keyword;
  }
  const candidate = { column: form.column, name: form.name, value, sort: form.sort };
  if (list.some((e) => sameFilter(e, candidate))) return { kind: "exists" };
  return { kind: "added", entry: { id, ...candidate } };
}

const hasFilterName = (e: FilterEntry): boolean => !isNoFilter(e.name);

/** The entry's line after its column: filter and value, then its sort. */
export function describeFilterEntry(e: FilterEntry, t: Translate): string {
  let text = "";
  if (hasFilterName(e)) text += `${t(`filter.${e.name}`)} : [${e.value}]`;
  if (e.sort && e.sort !== "None") text += ` | ${t("filter.sort")}: ${t(`options.${e.sort}`)}`;
  return text;
}
