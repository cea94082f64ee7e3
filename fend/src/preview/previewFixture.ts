// Previews shaped like the processor's: all rows up to 20, else the first 10,
// three rows of "..." and the last 10.
import type { DataPreview, RowObject } from "../model/mainState";

export const row = (i: number): RowObject => ({ id: i + 1, name: `n${i + 1}` });
const gap: RowObject = { id: "...", name: "..." };

export function previewOf(total: number): DataPreview {
  const all = (from: number, to: number) => Array.from({ length: to - from }, (_, k) => row(from + k));
  const rows = total <= 20 ? all(0, total) : [...all(0, 10), gap, gap, gap, ...all(total - 10, total)];
  return { columns: ["id", "name"], rows };
}

export const rowsFrom = (start: number, count: number): RowObject[] =>
  Array.from({ length: count }, (_, k) => row(start + k));
