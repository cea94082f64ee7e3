import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";

vi.mock("../native/shell", () => ({
  inShell: () => false,
  osType: () => "linux",
  setWindowSize: async () => undefined,
  shellOpen: async () => undefined,
}));

import GroupTab from "../group/GroupTab";
import SavedTab from "../saved/SavedTab";
import FiltersTab from "../filters/FiltersTab";
import DataPanel from "./DataPanel";
import HeaderBar from "./HeaderBar";
import ToolPanel from "./ToolPanel";
import { PageCtxContext } from "../session/PageContext";
import { TranslationProvider } from "../i18n/TranslationProvider";
import { set, type PageState } from "../session/pageStore";
import { FROM_COLUMNS } from "../model/filtersState";
import { testCtx } from "../testing/objectTestCtx";

afterEach(cleanup);

const ROLES = ["button", "combobox", "textbox", "searchbox", "checkbox", "spinbutton"] as const;

/** The text a control shows: a selector inside it shows one option, not all, so selectors are left out. */
function shownText(el: Element): string {
  const copy = el.cloneNode(true) as Element;
  copy.querySelectorAll("select").forEach((s) => s.remove());
  return (copy.textContent ?? "").replace(/\s+/g, " ").trim();
}

/** Every control shown, with its accessible name as assistive technology computes it. */
function controls(): { role: string; name: string; visible: string; el: Element }[] {
  const out: { role: string; name: string; visible: string; el: Element }[] = [];
  for (const role of ROLES) {
    screen.queryAllByRole(role, {
      name: (name, el) => {
        // A button shows its own text; a field or selector shows a value, not a label.
        const visible = role === "button" ? shownText(el) : "";
        out.push({ role, name, visible, el });
        return true;
      },
    });
  }
  return out;
}

// Column names in the fixture are Korean too, so any Latin letter in a name is untranslated text.
const LATIN = /[A-Za-z]/;

function mountKorean(node: React.ReactNode, extra: Partial<PageState> = {}) {
  const ctx = testCtx();
  act(() =>
    set(ctx, {
      masterPath: "/d/판매.csv",
      columns: ["지역", "연도", "매출"],
      selectedCols: ["지역", "매출"],
      groupBy: ["지역"],
      pivotColumns: ["연도"],
      resultColumns: [{ id: "r", agg: "Sum", column: "매출", name: "매출 합계" }],
      conditions: [{ id: "c", column: "연도", op: ">", value: "2020", join: "AND" }],
      having: [{ id: "h", column: "매출 합계", op: ">", value: "1" }],
      orderBy: [{ id: "o", column: "지역", direction: "ASC" }],
      filterSets: [{ name: "/d/filters/가.json", created_at: 1, data: {} }],
      groupSets: [{ name: "/d/groups/나.json", created_at: 2, data: {} }],
      ...extra,
    }),
  );
  render(
    <TranslationProvider initialLocale="ko">
      <PageCtxContext.Provider value={ctx}>{node}</PageCtxContext.Provider>
    </TranslationProvider>,
  );
}

describe("accessible names", () => {
  it.each([
    ["the Group tab", <GroupTab key="g" />, {}],
    ["the Group tab's save panel", <GroupTab key="g" />, { groupSaveOpen: true }],
    ["the Saved tab", <SavedTab key="s" edit={async () => undefined} />, {}],
    ["the Filters tab", <FiltersTab key="f" />, {}],
    ["the header", <HeaderBar key="h" />, { settingsOpen: true }],
    ["the data panel", <DataPanel key="d" />, { sheetNames: ["시트1", "시트2"], activeSheet: "시트1" }],
    ["the tool tabs", <ToolPanel key="t" />, {}],
    ["a new column from other columns", <FiltersTab key="f" />, { newColumnOpen: true, ncPopulateFrom: FROM_COLUMNS, ncChosen: ["지역", "연도"] }],
    ["a new column from a condition", <FiltersTab key="f" />, { newColumnOpen: true, ncPopulateFrom: "지역" }],
  ] as [string, React.ReactNode, Partial<PageState>][])("in %s every control is named in the page's language and the name holds its visible text", (_, node, extra) => {
    mountKorean(node, extra);
    const found = controls();
    expect(found.length).toBeGreaterThan(3);
    const bad = found
      .filter(({ name, visible }) => name.trim() === "" || !name.includes(visible) || LATIN.test(name.replace(visible, "")))
      .map(({ role, name, visible, el }) => `${role} ${JSON.stringify(name)} showing ${JSON.stringify(visible)}: ${el.outerHTML.slice(0, 120)}`);
    expect(bad).toEqual([]);
  });
});
