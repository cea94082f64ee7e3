import { afterEach, describe, expect, it, vi } from "vitest";
import { createPageStore } from "./pageStore";
import { defaultUiSettings } from "../settings/uiSettings";
import { mergeUiSettings, startUiSettingsWith } from "./uiSettingsSync";
import { fakeSettingsFile } from "../testing/fakeSettingsFile";
import type { SettingsStore } from "../native/shell";

const flush = () => new Promise((r) => setTimeout(r, 0));

afterEach(() => vi.restoreAllMocks());

describe("mergeUiSettings", () => {
  it.each([
    [{ quick_mode: true }, { ...defaultUiSettings(), quick_mode: true }],
    [{ dark_mode: true, extra: 1 }, { ...defaultUiSettings(), dark_mode: true, extra: 1 }],
    [null, defaultUiSettings()],
    ["text", defaultUiSettings()],
    [[1, 2], defaultUiSettings()],
  ])("%j", (stored, expected) => {
    expect(mergeUiSettings(stored)).toEqual(expected);
  });
});

describe("startUiSettings", () => {
  it("overlays the stored settings at start, then writes and saves every change", async () => {
    const file = fakeSettingsFile({ ui: { quick_mode: true }, settings: { language: "ko" } });
    const store = createPageStore();
    const stop = startUiSettingsWith(store, async () => file);
    await flush();
    expect(store.getState().ui).toEqual({ ...defaultUiSettings(), quick_mode: true });
    expect(file.saves).toBe(0);

    store.setState((s) => ({ ui: { ...s.ui, dark_mode: true } }));
    await flush();
    expect(file.saved).toEqual({
      ui: { ...defaultUiSettings(), quick_mode: true, dark_mode: true },
      settings: { language: "ko" },
    });
    // a change elsewhere in the page is not a settings change
    store.setState({ ...store.getState(), ui: store.getState().ui });
    await flush();
    expect(file.saves).toBe(1);

    stop();
    store.setState((s) => ({ ui: { ...s.ui, left_side: true } }));
    await flush();
    expect(file.saves).toBe(1);
  });

  it("writes nothing made before the read finished", async () => {
    const file = fakeSettingsFile({});
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const store = createPageStore();
    startUiSettingsWith(store, async () => {
      await gate;
      return file;
    });
    store.setState((s) => ({ ui: { ...s.ui, dark_mode: true } }));
    release();
    await flush();
    expect(file.saves).toBe(0);
    store.setState((s) => ({ ui: { ...s.ui, left_side: true } }));
    await flush();
    expect(file.saved).toEqual({ ui: { ...defaultUiSettings(), dark_mode: true, left_side: true } });
  });

  it.each([
    ["opening", async (): Promise<SettingsStore> => Promise.reject("no store")],
    ["reading", async (): Promise<SettingsStore> => ({ ...fakeSettingsFile(), get: () => Promise.reject("bad file") })],
  ])("writes nothing for the page's life when %s fails", async (_what, open) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const set = vi.fn();
    const store = createPageStore();
    startUiSettingsWith(store, async () => {
      const f = await open();
      f.set = set;
      return f;
    });
    await flush();
    store.setState((s) => ({ ui: { ...s.ui, dark_mode: true } }));
    await flush();
    expect(set).not.toHaveBeenCalled();
    expect(store.getState().ui).toEqual({ ...defaultUiSettings(), dark_mode: true });
  });
});
