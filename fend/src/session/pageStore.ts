// The main page's state: one store made when the page mounts, holding every
// group of values. Flows are plain functions over a PageCtx so tests can run
// them with a fake processor and no DOM.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { Gateway } from "./gateway";
import type { Translate } from "../i18n/t";
import { initialMainState, type MainState } from "../model/mainState";
import { initialFiltersState, initialNewColumnState, type FiltersState, type NewColumnState } from "../model/filtersState";
import { initialGroupState, type GroupState } from "../model/groupState";
import { initialSavedState, type SavedState } from "../model/savedState";
import { defaultUiSettings, type UiSettings } from "../settings/uiSettings";

export type PageState = MainState & FiltersState & NewColumnState & GroupState & SavedState & { ui: UiSettings };

export const initialPageState = (): PageState => ({
  ...initialMainState(),
  ...initialFiltersState(),
  ...initialNewColumnState(),
  ...initialGroupState(),
  ...initialSavedState(),
  ui: defaultUiSettings(),
});

export type PageStore = StoreApi<PageState>;

export const createPageStore = (): PageStore => createStore<PageState>()(() => initialPageState());

/** What every flow works with. */
export interface PageCtx {
  store: PageStore;
  /** The one way out to the processor. */
  gateway: Gateway;
  /** Translation of a key in the current language. */
  t: Translate;
}

export const get = (ctx: PageCtx): PageState => ctx.store.getState();
export const set = (ctx: PageCtx, partial: Partial<PageState> | ((s: PageState) => Partial<PageState>)): void =>
  ctx.store.setState(partial);
