// The colour theme: by the hour when automatic (dark from 20:00 to 05:59),
// else as chosen. Worked out when the settings change, never on a timer.
export type Theme = "light" | "dark";

export function themeFor(settings: { auto_mode: boolean; dark_mode: boolean }, now: Date = new Date()): Theme {
  if (settings.auto_mode) {
    const h = now.getHours();
    return h >= 20 || h < 6 ? "dark" : "light";
  }
  return settings.dark_mode ? "dark" : "light";
}
