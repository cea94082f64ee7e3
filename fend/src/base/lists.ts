// Small list changes shared by the page's ordered lists: chips, builder
// entries and expanded sets.

/** Moves the item at index from to index to; out-of-range moves answer the list itself. */
export function moveItem<T>(list: T[], from: number, to: number): T[] {
  if (from === to || from < 0 || to < 0 || from >= list.length || to >= list.length) return list;
  const next = list.slice();
  const [item] = next.splice(from, 1);
  next.splice(to, 0, item);
  return next;
}

/** The list without the item when it holds it, else with the item added last. */
export const toggleItem = <T>(list: readonly T[], item: T): T[] =>
  list.includes(item) ? list.filter((x) => x !== item) : [...list, item];

/** A new list, or a change of the old one, as the list stores take it. */
export type ListUpdate<T> = readonly T[] | ((old: T[]) => T[]);

/** The list a ListUpdate makes of the old one (always a fresh array). */
export const updatedList = <T>(next: ListUpdate<T>, old: T[]): T[] =>
  typeof next === "function" ? next(old) : [...next];
