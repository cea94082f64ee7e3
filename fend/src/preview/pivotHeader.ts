// The multi-level header of a pivot result: one row per pivot column over the
// blocks of result columns, then a row naming each block's results.
import type { ResultEntry } from "../model/groupState";
import { resultAlias } from "../model/groupRequests";

export interface HeaderCell {
  label: string;
  colSpan: number;
  rowSpan: number;
}

export interface PivotHeader {
  rows: HeaderCell[][];
  /** Sticky offset (pixels from the top of the scrolling area) of each header row. */
  tops: number[];
}

const resultLabel = (r: ResultEntry): string => r.name.trim() || r.agg;

/** The header for the shown columns, or null when the plain header is drawn. */
export function buildPivotHeader(
  columns: string[],
  groupBy: string[],
  pivotColumns: string[],
  results: ResultEntry[],
): PivotHeader | null {
  const n = results.length;
  const p = pivotColumns.length;
  if (n === 0 || p === 0) return null;
  const leading = columns.slice(0, groupBy.length);
  let values = columns.slice(groupBy.length);
  let trailing: string | null = null;
  if (values.length > 0 && values[values.length - 1] === "Total") {
    trailing = "Total";
    values = values.slice(0, -1);
  }
  if (values.length === 0 || values.length % n !== 0) return null;

  const suffix = ` ${resultAlias(results[0])}`;
  const keys: string[][] = [];
  for (let b = 0; b < values.length; b += n) {
    const first = values[b];
    // With one result the processor names each block by its key alone: a
    // name without the alias ending is the whole key. With several, a block
    // must start on the first result's column.
    let key = first;
    if (first.endsWith(suffix)) key = first.slice(0, first.length - suffix.length);
    else if (n > 1) return null;
    const parts = key.split(" | ");
    keys.push(pivotColumns.map((_, l) => parts[l] ?? key));
  }

  const depth = p + 1;
  const rows: HeaderCell[][] = [];
  for (let l = 0; l < p; l++) {
    const row: HeaderCell[] = [];
    if (l === 0) {
      row.push({ label: "#", colSpan: 1, rowSpan: depth });
      for (const c of leading) row.push({ label: c, colSpan: 1, rowSpan: depth });
    }
    let b = 0;
    while (b < keys.length) {
      let e = b + 1;
      while (e < keys.length && keys[e].slice(0, l + 1).every((part, i) => part === keys[b][i])) e++;
      row.push({ label: keys[b][l], colSpan: (e - b) * n, rowSpan: 1 });
      b = e;
    }
    if (l === 0 && trailing !== null) row.push({ label: trailing, colSpan: 1, rowSpan: depth });
    rows.push(row);
  }
  rows.push(keys.flatMap(() => results.map((r) => ({ label: resultLabel(r), colSpan: 1, rowSpan: 1 }))));
  return { rows, tops: rows.map((_, l) => -5 + 20 * l) };
}
