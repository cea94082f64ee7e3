import { describe, expect, it } from "vitest";
import { readLanguage, writeLanguage } from "./languageSetting";
import { fakeSettingsFile } from "../testing/fakeSettingsFile";
import { defaultUiSettings } from "./uiSettings";

describe("language setting", () => {
  it.each([
    [{ settings: { language: "ja" } }, "ja"],
    [{ settings: { language: "de" } }, undefined],
    [{ settings: "ko" }, undefined],
    [{}, undefined],
  ])("reads %j as %s", async (data, code) => {
    const f = fakeSettingsFile(data);
    expect(await readLanguage(async () => f)).toBe(code);
  });

  it("a first change writes a copy of the interface defaults with the language", async () => {
    const f = fakeSettingsFile({ ui: { dark_mode: true } });
    await writeLanguage(async () => f, "ko");
    expect(f.saved).toEqual({ ui: { dark_mode: true }, settings: { ...defaultUiSettings(), language: "ko" } });
  });

  it("a later change keeps the other stored members", async () => {
    const f = fakeSettingsFile({ settings: { language: "ko", other: 1 } });
    await writeLanguage(async () => f, "ru");
    expect(f.saved).toEqual({ settings: { language: "ru", other: 1 } });
  });
});
