// The columns chosen for a new column built from other columns, in order.
import { create } from "zustand";

export interface PopColumnStore {
  selected_popcols: string[];
  setSelectedPopCols: (next: string[] | ((old: string[]) => string[])) => void;
  togglePopColumn: (column: string) => void;
  clearSelectedPopCols: () => void;
}

export const usePopColumnStore = create<PopColumnStore>((set) => ({
  selected_popcols: [],
  setSelectedPopCols: (next) =>
    set((s) => ({ selected_popcols: typeof next === "function" ? next(s.selected_popcols) : [...next] })),
  togglePopColumn: (column) =>
    set((s) => ({
      selected_popcols: s.selected_popcols.includes(column)
        ? s.selected_popcols.filter((c) => c !== column)
        : [...s.selected_popcols, column],
    })),
  clearSelectedPopCols: () => set({ selected_popcols: [] }),
}));
