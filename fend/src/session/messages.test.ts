import { describe, expect, it } from "vitest";
import { translate } from "../i18n/t";
import { lookedUp } from "./messages";

describe("a reply's message looked up", () => {
  const dict = { message: { "File saved": "Fichier enregistré", AddedNewCol: "Added new column" } };
  const ctx = { t: (key: string) => translate(dict, key) };
  it.each([
    ["File saved", "Fichier enregistré"],
    ["AddedNewCol", "Added new column"],
    // No entry: the processor's own text, never the key.
    ["Cannot open Excel file: book.xls", "Cannot open Excel file: book.xls"],
    ["No grouped result to save", "No grouped result to save"],
    ["", ""],
    [undefined, ""],
  ])("%s", (message, shown) => {
    expect(lookedUp(ctx, message)).toBe(shown);
  });
});
