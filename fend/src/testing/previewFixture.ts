// Previews shaped like the processor's: all rows up to 20, else the first 10,
// three rows of "..." and the last 10.
import type { DataPreview, RowObject } from "../model/mainState";

/** The preview of a table of count rows; only the rows shown are asked for. */
export function shapedPreview(columns: string[], count: number, rowAt: (i: number) => RowObject): DataPreview {
  const gap: RowObject = Object.fromEntries(columns.map((c) => [c, "..."]));
  const all = (from: number, to: number) => Array.from({ length: to - from }, (_, k) => rowAt(from + k));
  const rows = count <= 20 ? all(0, count) : [...all(0, 10), gap, gap, gap, ...all(count - 10, count)];
  return { columns, rows };
}

export const row = (i: number): RowObject => ({ id: i + 1, name: `n${i + 1}` });

export const previewOf = (total: number): DataPreview => shapedPreview(["id", "name"], total, row);

export const rowsFrom = (start: number, count: number): RowObject[] =>
  Array.from({ length: count }, (_, k) => row(start + k));
