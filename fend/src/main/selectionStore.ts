// The column selection, a client store shared by the panels of the main page.
import { create } from "zustand";

export interface SelectionStore {
  selectedCols: string[];
  setSelectedCols: (next: string[] | ((old: string[]) => string[])) => void;
  toggleColumn: (column: string) => void;
  clearSelectedCols: () => void;
  selectAllCols: (all: string[]) => void;
}

export const useSelectionStore = create<SelectionStore>((set) => ({
  selectedCols: [],
  setSelectedCols: (next) =>
    set((s) => ({ selectedCols: typeof next === "function" ? next(s.selectedCols) : [...next] })),
  toggleColumn: (column) =>
    set((s) => ({
      selectedCols: s.selectedCols.includes(column)
        ? s.selectedCols.filter((c) => c !== column)
        : [...s.selectedCols, column],
    })),
  clearSelectedCols: () => set({ selectedCols: [] }),
  selectAllCols: (all) => set({ selectedCols: [...all] }),
}));
