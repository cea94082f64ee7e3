// Keeps the page's interface settings in the settings file under "ui": read
// once at mount, then every change written and saved. Nothing is written
// before the read has finished, nor ever when the file could not be read, so a
// failed read can never replace the user's stored settings with defaults.
import type { PageStore } from "./pageStore";
import { defaultUiSettings, type UiSettings } from "../settings/uiSettings";
import { isPlainObject, openSettingsFile, type OpenSettings } from "../settings/settingsFile";
import type { SettingsStore } from "../native/shell";

export const UI_KEY = "ui";

/** The defaults overlaid with what was stored (stored members win, others stay). */
export function mergeUiSettings(stored: unknown): UiSettings {
  const base = defaultUiSettings();
  return isPlainObject(stored) ? ({ ...base, ...stored } as UiSettings) : base;
}

export function startUiSettingsWith(store: PageStore, open: OpenSettings): () => void {
  let stopped = false;
  let file: SettingsStore | null = null;
  let writing: Promise<unknown> = Promise.resolve();

  const unsubscribe = store.subscribe((state, prev) => {
    if (stopped || !file || state.ui === prev.ui) return;
    const f = file;
    const ui = state.ui;
    writing = writing
      .then(() => f.set(UI_KEY, ui))
      .then(() => f.save())
      .catch((e) => console.error("settings: could not save the interface settings:", e));
  });

  (async () => {
    try {
      const f = await open();
      const stored = await f.get(UI_KEY);
      if (stopped) return;
      if (isPlainObject(stored)) store.setState({ ui: mergeUiSettings(stored) });
      file = f;
    } catch (e) {
      console.error("settings: could not read the interface settings:", e);
    }
  })();

  return () => {
    stopped = true;
    unsubscribe();
  };
}

/** Called from the main page's mount effect; the result ends the sync. */
export function startUiSettings(store: PageStore): () => void {
  return startUiSettingsWith(store, openSettingsFile);
}
