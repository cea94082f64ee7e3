// The column selection: kept in the page store with the rest of the page.
import { set, type PageCtx } from "./pageStore";
import { toggleItem, updatedList, type ListUpdate } from "../base/lists";

export const setSelection = (ctx: PageCtx, next: ListUpdate<string>): void =>
  set(ctx, (s) => ({ selectedCols: updatedList(next, s.selectedCols) }));

export const toggleSelected = (ctx: PageCtx, column: string): void =>
  set(ctx, (s) => ({ selectedCols: toggleItem(s.selectedCols, column) }));

export const clearSelection = (ctx: PageCtx): void => set(ctx, { selectedCols: [] });
