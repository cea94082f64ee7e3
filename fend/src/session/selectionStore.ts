// The column selection, a client store shared by the panels of the main page.
import { create } from "zustand";
import { toggleItem, updatedList, type ListUpdate } from "../base/lists";

export interface SelectionStore {
  selectedCols: string[];
  setSelectedCols: (next: ListUpdate<string>) => void;
  toggleColumn: (column: string) => void;
  clearSelectedCols: () => void;
  selectAllCols: (all: string[]) => void;
}

export const useSelectionStore = create<SelectionStore>((set) => ({
  selectedCols: [],
  setSelectedCols: (next) => set((s) => ({ selectedCols: updatedList(next, s.selectedCols) })),
  toggleColumn: (column) => set((s) => ({ selectedCols: toggleItem(s.selectedCols, column) })),
  clearSelectedCols: () => set({ selectedCols: [] }),
  selectAllCols: (all) => set({ selectedCols: [...all] }),
}));
