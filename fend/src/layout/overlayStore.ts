// Which document, if any, is shown over the page. `opened` counts openings so
// the layer can scroll back to the top when the same document is asked again.
import { create } from "zustand";

export type OverlayPage = "manual" | "legal" | "eula";

export interface OverlayState {
  activePage: OverlayPage | null;
  opened: number;
  openPage: (page: OverlayPage) => void;
  closePage: () => void;
}

export const useOverlayStore = create<OverlayState>()((set) => ({
  activePage: null,
  opened: 0,
  openPage: (page) => set((s) => ({ activePage: page, opened: s.opened + 1 })),
  closePage: () => set({ activePage: null }),
}));

/** The menu events and the document each one opens. */
export const overlayEvents: readonly (readonly [string, OverlayPage])[] = [
  ["open-manual", "manual"],
  ["open-legal", "legal"],
  ["open-eula", "eula"],
];
