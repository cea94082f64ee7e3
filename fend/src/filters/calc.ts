// The calculate mode of the new-column panel: which columns it offers and
// which operators may stand between two chosen columns.
import { ROW_INDEX } from "../model/recipes";

export interface Candidates {
  numeric: string[];
  dates: string[];
}

/**
 * From the processor's column types: the row index, the number columns, then
 * the current columns named like an index; and the date columns.
 */
export function calcCandidates(colTypes: Record<string, unknown>, columns: readonly string[]): Candidates {
  const numeric: string[] = [ROW_INDEX];
  const add = (c: string) => {
    if (!numeric.includes(c)) numeric.push(c);
  };
  for (const [name, dtype] of Object.entries(colTypes)) if (dtype === "float64") add(name);
  for (const c of columns) if (c.toLowerCase().includes("index")) add(c);
  const dates = Object.entries(colTypes)
    .filter(([, dtype]) => dtype === "datetime64[ns]")
    .map(([name]) => name);
  return { numeric, dates };
}

/** Operators offered between chosen column i and i + 1. */
export function operatorChoices(chosen: readonly string[], i: number, dates: readonly string[]): string[] {
  const nearDate = dates.includes(chosen[i]) || dates.includes(chosen[i + 1]);
  return nearDate ? ["+", "-"] : ["+", "-", "*", "/"];
}

/**
 * Adds the column with a "+" slot, or removes it with its own slot. A slot
 * whose operator is no longer offered (a date column came next to it) falls
 * back to "+", so what is sent is what the selector shows.
 */
export function toggleCalcColumn(
  chosen: readonly string[],
  ops: readonly string[],
  column: string,
  dates: readonly string[],
): { chosen: string[]; ops: string[] } {
  const k = chosen.indexOf(column);
  let nextChosen: string[];
  let nextOps: string[];
  if (k >= 0) {
    nextChosen = chosen.filter((_, i) => i !== k);
    nextOps = ops.filter((_, i) => i !== k);
  } else {
    nextChosen = [...chosen, column];
    nextOps = [...ops, "+"];
  }
  while (nextOps.length < nextChosen.length) nextOps.push("+");
  nextOps = nextOps.slice(0, nextChosen.length);
  nextOps = nextOps.map((op, i) =>
    i < nextChosen.length - 1 && !operatorChoices(nextChosen, i, dates).includes(op) ? "+" : op,
  );
  return { chosen: nextChosen, ops: nextOps };
}
