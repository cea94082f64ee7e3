// What the group-set save panel lists: the sheet, the header row and every
// list the set will carry, each entry as one line.
import type { PageState } from "../session/pageStore";
import { describeRecipe, recipesToSave } from "../model/recipes";
import type { Translate } from "../i18n/t";
import { describeCondition, describeResult, joinText } from "./builder";

export interface SummarySection {
  label: string;
  lines: string[];
  /** Shown when there are no lines. */
  empty: string;
}

export interface SaveSummary {
  sheet: string | null;
  headerRow: number | null;
  sections: SummarySection[];
}

const numbered = (names: string[]): string[] => names.map((n, i) => `${i + 1}. ${n}`);

export type SummarySource = Pick<
  PageState,
  "activeSheet" | "headerRow" | "groupBy" | "pivotColumns" | "conditions" | "resultColumns" | "having" | "orderBy" | "recipes"
>;

export function saveSummary(s: SummarySource, t: Translate): SaveSummary {
  return {
    sheet: s.activeSheet || null,
    headerRow: s.headerRow > 0 ? s.headerRow : null,
    sections: [
      { label: t("labels.groupBy"), lines: numbered(s.groupBy), empty: "No group by columns" },
      { label: t("labels.pivot"), lines: numbered(s.pivotColumns), empty: "No pivot columns" },
      {
        label: t("labels.conditions"),
        lines: s.conditions.map((c, i) => (i > 0 ? `${joinText(c.join, t)} ` : "") + describeCondition(c, t)),
        empty: "No conditions",
      },
      { label: t("labels.groupResultColumns"), lines: s.resultColumns.map(describeResult), empty: "No result columns" },
      { label: t("labels.having"), lines: s.having.map((h) => describeCondition(h, t)), empty: "No having rules" },
      { label: t("labels.orderBy"), lines: s.orderBy.map((o) => `${o.column} ${o.direction}`), empty: "No order by rules" },
      {
        label: t("labels.newColumns"),
        lines: recipesToSave(s.recipes).map((r) => describeRecipe(r, t)),
        empty: "No new columns",
      },
    ],
  };
}
