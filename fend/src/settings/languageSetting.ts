// The chosen language, kept in the settings file under "settings".
import { defaultUiSettings } from "./uiSettings";
import { isPlainObject, type OpenSettings } from "./settingsFile";
import { isLocale } from "../i18n/languages";
import type { Locale } from "../i18n/dict";

export const LANGUAGE_KEY = "settings";

/** The stored language, or undefined when none (or not one we have). */
export async function readLanguage(open: OpenSettings): Promise<Locale | undefined> {
  const stored = await (await open()).get(LANGUAGE_KEY);
  const code = isPlainObject(stored) ? stored.language : undefined;
  return isLocale(code) ? code : undefined;
}

/** Writes the language into the stored object (the interface defaults when
 *  there is none yet) and saves the file. */
export async function writeLanguage(open: OpenSettings, code: Locale): Promise<void> {
  const file = await open();
  const stored = await file.get(LANGUAGE_KEY);
  const next = { ...(isPlainObject(stored) ? stored : defaultUiSettings()), language: code };
  await file.set(LANGUAGE_KEY, next);
  await file.save();
}
