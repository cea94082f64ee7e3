// An in-memory settings file for tests: what was set, what was saved.
import type { SettingsStore } from "../native/shell";

export interface FakeSettingsFile extends SettingsStore {
  data: Record<string, unknown>;
  saved: Record<string, unknown> | null;
  saves: number;
}

export function fakeSettingsFile(initial: Record<string, unknown> = {}): FakeSettingsFile {
  const copy = <T,>(v: T): T => (v === undefined ? v : JSON.parse(JSON.stringify(v)));
  const f: FakeSettingsFile = {
    data: copy(initial),
    saved: null,
    saves: 0,
    async get<T>(key: string) {
      return (key in f.data ? copy(f.data[key]) : undefined) as T | undefined;
    },
    async set(key: string, value: unknown) {
      f.data[key] = copy(value);
    },
    async save() {
      f.saved = copy(f.data);
      f.saves++;
    },
  };
  return f;
}
