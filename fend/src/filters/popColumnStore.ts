// The columns chosen for a new column built from other columns, in order.
import { create } from "zustand";
import { updatedList, type ListUpdate } from "../base/lists";

export interface PopColumnStore {
  selected_popcols: string[];
  setSelectedPopCols: (next: ListUpdate<string>) => void;
  clearSelectedPopCols: () => void;
}

export const usePopColumnStore = create<PopColumnStore>((set) => ({
  selected_popcols: [],
  setSelectedPopCols: (next) => set((s) => ({ selected_popcols: updatedList(next, s.selected_popcols) })),
  clearSelectedPopCols: () => set({ selected_popcols: [] }),
}));
