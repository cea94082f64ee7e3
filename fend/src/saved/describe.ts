// The texts of an expanded saved set: what a filter set or a group set holds,
// read from the file's JSON. Members may be missing or of any type (the file
// can be edited by hand), so every value goes through text() and asList().
import type { RecipeTerms } from "../filters/state";

type T = (key: string) => string;
type Obj = Record<string, unknown>;

/** One block of the body: an optional heading over items of one or more lines. */
export interface BodySection {
  heading?: string;
  items: string[][];
}

export function text(v: unknown): string {
  if (v === undefined || v === null) return "";
  if (typeof v === "string") return v;
  if (typeof v === "number" || typeof v === "boolean") return String(v);
  return JSON.stringify(v);
}

const asList = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const asObj = (v: unknown): Obj => (v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Obj) : {});
const spaced = (...parts: string[]): string => parts.filter((p) => p !== "").join(" ");

type RecipeKind = "constant" | "fromColumns" | "conditional" | "none";

function recipeKind(r: Obj): RecipeKind {
  const value = text(r.value);
  if (value !== "" && value !== "None") return "constant";
  const from = text(asObj(r.filter_terms).from_col);
  if (from === "from_columns") return "fromColumns";
  return from !== "" ? "conditional" : "none";
}

export type DescribeFromColumns = (terms: RecipeTerms) => string;

/** The body of an expanded filter set. */
export function filterSetBody(data: unknown, t: T, describe: DescribeFromColumns): BodySection[] {
  const d = asObj(data);
  const up = (key: string) => t(key).toUpperCase();
  const out: BodySection[] = [];
  const sheet = text(d.sheet_name);
  if (sheet !== "") out.push({ items: [[`${up("labels.sheet")} : ${sheet}`]] });
  out.push({ items: [[`${up("filter.header")} : ${text(d.header_row)}`]] });

  const recipes = asList(d.new_cols).map((x) => {
    const r = asObj(x);
    const terms = asObj(r.filter_terms);
    const head = `[ ${text(r.column)} ] `;
    switch (recipeKind(r)) {
      case "constant":
        return [`${head}[ ${text(r.value)} ]`];
      case "fromColumns":
        return [head + describe(terms as RecipeTerms)];
      case "conditional": {
        let line = `${head} If [ ${text(terms.from_col)} ] ${t(`filter.${text(terms.filter_name)}`)} : ${text(terms.filter_value)}`;
        const yes = text(terms.true_value);
        if (yes !== "") line += ` → ${yes}, else → ${text(terms.false_value)}`;
        return [line];
      }
      default:
        return [`${head}No value`];
    }
  });
  out.push({ heading: up("labels.newColumns"), items: recipes });
  out.push({ heading: up("labels.columns"), items: asList(d.sel_cols).map((c) => [text(c)]) });

  const filters = asList(d.filter_sets).map((x) => {
    const f = asObj(x);
    const name = text(f.name);
    const sort = text(f.sort);
    const second = spaced(
      name !== "" && name !== "None" ? `${t(`filter.${name}`)} : ${text(f.value)}` : "",
      sort !== "" && sort !== "None" ? `| ${t("filter.sort")}: ${t(`options.${sort}`)}` : "",
    );
    return second === "" ? [` [ ${text(f.column)} ]`] : [` [ ${text(f.column)} ]`, second];
  });
  out.push({ heading: up("labels.filters"), items: filters });
  return out;
}

/** One recipe of a group set, as the group save panel shows it. */
export function groupRecipeText(x: unknown, describe: DescribeFromColumns): string {
  const r = asObj(x);
  const terms = asObj(r.filter_terms);
  const head = `${text(r.column)}: `;
  switch (recipeKind(r)) {
    case "constant":
      return head + text(r.value);
    case "fromColumns":
      return head + describe(terms as RecipeTerms);
    case "conditional":
      return (
        `${head}If [${text(terms.from_col)}] ${text(terms.filter_name)}: [${text(terms.filter_value)}]` +
        ` then [${text(terms.true_value)}] else [${text(terms.false_value)}]`
      );
    default:
      return `${head}N/A`;
  }
}

/** The body of an expanded group set. */
export function groupSetBody(data: unknown, t: T, describe: DescribeFromColumns): BodySection[] {
  const d = asObj(data);
  const up = (key: string) => t(key).toUpperCase();
  const out: BodySection[] = [];
  const sheet = text(d.sheet_name);
  if (sheet !== "") out.push({ items: [[`${up("labels.sheet")} : ${sheet}`]] });
  if (typeof d.header_row === "number" && d.header_row > 0) out.push({ items: [[`HEADER ROW : ${d.header_row}`]] });
  const pivots = asList(d.pivot_columns).map(text);
  if (pivots.length > 0) out.push({ items: [[`${up("labels.pivot")} : ${pivots.join(", ")}`]] });

  const section = (heading: string, list: unknown[], empty: string, line: (o: Obj, i: number, raw: unknown) => string) =>
    out.push({
      heading: up(heading),
      items: list.length === 0 ? [[empty]] : list.map((x, i) => [line(asObj(x), i, x)]),
    });
  section("labels.groupBy", asList(d.group_by), "No group by columns", (_o, i, raw) => `${i + 1}. ${text(raw)}`);
  section("labels.conditions", asList(d.conditions), "No conditions", (o, i) =>
    spaced(i > 0 ? text(o.join) : "", text(o.column), text(o.op), text(o.value)),
  );
  section("labels.groupResultColumns", asList(d.result_cols), "No result columns", (o) =>
    `${spaced(text(o.agg), text(o.column))} as ${text(o.name)}`,
  );
  section("labels.having", asList(d.having), "No having rules", (o) => spaced(text(o.column), text(o.op), text(o.value)));
  section("labels.orderBy", asList(d.order_by), "No order by rules", (o) => spaced(text(o.column), text(o.direction)));

  const recipes = asList(d.new_cols);
  out.push({
    heading: "NEW COLUMNS",
    items: recipes.length === 0 ? [["N/A"]] : recipes.map((r) => [groupRecipeText(r, describe)]),
  });
  return out;
}
