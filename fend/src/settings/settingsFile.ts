// The settings file, opened once and shared: two loads would give two copies
// whose saves overwrite each other's keys ("ui" and "settings").
import { loadStore, type SettingsStore } from "../native/shell";

export const SETTINGS_FILE = "settings.json";

export type OpenSettings = () => Promise<SettingsStore>;

let opened: Promise<SettingsStore> | null = null;

export const openSettingsFile: OpenSettings = () => {
  if (!opened) opened = loadStore(SETTINGS_FILE);
  return opened;
};

export function isPlainObject(v: unknown): v is Record<string, unknown> {
  return v !== null && typeof v === "object" && !Array.isArray(v);
}
