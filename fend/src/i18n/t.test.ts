import { describe, expect, it } from "vitest";
import { makeT, translate } from "./t";

const dict = {
  save: "Save",
  empty: "",
  labels: { rows: "Rows", nested: { deep: "Deep" } },
  message: { "Columns does not match!": "Columns differ", "Unsupported file type": "Unsupported" },
};

describe("translate", () => {
  it.each([
    ["save", "Save"],
    ["labels.rows", "Rows"],
    ["labels.nested.deep", "Deep"],
    ["message.Columns does not match!", "Columns differ"],
    // missing, empty, or ending on a family: the key itself
    ["labels.missing", "labels.missing"],
    ["nothing.at.all", "nothing.at.all"],
    ["empty", "empty"],
    ["labels", "labels"],
    ["labels.rows.more", "labels.rows.more"],
    ["", ""],
    // a text with a dot can never be a key
    ["message.Unsupported file type: .xyz", "message.Unsupported file type: .xyz"],
    // inherited members are not texts
    ["constructor", "constructor"],
    ["labels.toString", "labels.toString"],
  ])("%s -> %s", (key, text) => {
    expect(translate(dict, key)).toBe(text);
  });
});

describe("makeT", () => {
  it("looks up the chosen language only", () => {
    const en = makeT("en");
    const ko = makeT("ko");
    expect(en("labels.rows")).toBe("Rows");
    expect(ko("labels.rows")).not.toBe("Rows");
    expect(ko("labels.rows")).not.toBe("labels.rows");
    expect(en("message.No master file loaded")).toBe("message.No master file loaded");
    expect(en("message.EnterValue")).toBe("message.EnterValue");
  });
});
