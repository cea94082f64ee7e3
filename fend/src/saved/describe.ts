// The texts of an expanded saved set: what a filter set or a group set holds,
// read from the file's JSON. Members may be missing or of any type (the file
// can be edited by hand), so every value goes through asText() and listOf().
import { storedRecipeKind, type DescribeFromColumns } from "../model/recipes";
import { describeRecipe } from "../model/recipes";
import { asText, listOf, objOf, type Obj } from "../base/values";
import type { Translate } from "../i18n/t";

/** One block of the body: an optional heading over items of one or more lines. */
export interface BodySection {
  heading?: string;
  items: string[][];
}

const spaced = (...parts: string[]): string => parts.filter((p) => p !== "").join(" ");

/** What both bodies start from: the set's object, the upper-cased lookup, and the sheet line when there is a sheet. */
function bodyStart(data: unknown, t: Translate): { d: Obj; up: (key: string) => string; out: BodySection[] } {
  const d = objOf(data);
  const up = (key: string) => t(key).toUpperCase();
  const sheet = asText(d.sheet_name);
  return { d, up, out: sheet !== "" ? [{ items: [[`${up("labels.sheet")} : ${sheet}`]] }] : [] };
}

/** The body of an expanded filter set. */
export function filterSetBody(data: unknown, t: Translate, describe: DescribeFromColumns): BodySection[] {
  const { d, up, out } = bodyStart(data, t);
  out.push({ items: [[`${up("filter.header")} : ${asText(d.header_row)}`]] });

  const recipes = listOf(d.new_cols).map((x) => {
    const r = objOf(x);
    const terms = objOf(r.filter_terms);
    const head = `[ ${asText(r.column)} ] `;
    switch (storedRecipeKind(r)) {
      case "constant":
        return [`${head}[ ${asText(r.value)} ]`];
      case "fromColumns":
        return [head + describe(terms)];
      case "conditional": {
        let line = `${head} If [ ${asText(terms.from_col)} ] ${t(`filter.${asText(terms.filter_name)}`)} : ${asText(terms.filter_value)}`;
        const yes = asText(terms.true_value);
        if (yes !== "") line += ` → ${yes}, else → ${asText(terms.false_value)}`;
        return [line];
      }
      default:
        return [`${head}No value`];
    }
  });
  out.push({ heading: up("labels.newColumns"), items: recipes });
  out.push({ heading: up("labels.columns"), items: listOf(d.sel_cols).map((c) => [asText(c)]) });

  const filters = listOf(d.filter_sets).map((x) => {
    const f = objOf(x);
    const name = asText(f.name);
    const sort = asText(f.sort);
    const second = spaced(
      name !== "" && name !== "None" ? `${t(`filter.${name}`)} : ${asText(f.value)}` : "",
      sort !== "" && sort !== "None" ? `| ${t("filter.sort")}: ${t(`options.${sort}`)}` : "",
    );
    return second === "" ? [` [ ${asText(f.column)} ]`] : [` [ ${asText(f.column)} ]`, second];
  });
  out.push({ heading: up("labels.filters"), items: filters });
  return out;
}

/** The body of an expanded group set. */
export function groupSetBody(data: unknown, t: Translate, describe: DescribeFromColumns): BodySection[] {
  const { d, up, out } = bodyStart(data, t);
  if (typeof d.header_row === "number" && d.header_row > 0) out.push({ items: [[`HEADER ROW : ${d.header_row}`]] });
  const pivots = listOf(d.pivot_columns).map(asText);
  if (pivots.length > 0) out.push({ items: [[`${up("labels.pivot")} : ${pivots.join(", ")}`]] });

  const section = (heading: string, list: unknown[], empty: string, line: (o: Obj, i: number, raw: unknown) => string) =>
    out.push({
      heading: up(heading),
      items: list.length === 0 ? [[empty]] : list.map((x, i) => [line(objOf(x), i, x)]),
    });
  section("labels.groupBy", listOf(d.group_by), "No group by columns", (_o, i, raw) => `${i + 1}. ${asText(raw)}`);
  section("labels.conditions", listOf(d.conditions), "No conditions", (o, i) =>
    spaced(i > 0 ? asText(o.join) : "", asText(o.column), asText(o.op), asText(o.value)),
  );
  section("labels.groupResultColumns", listOf(d.result_cols), "No result columns", (o) =>
    `${spaced(asText(o.agg), asText(o.column))} as ${asText(o.name)}`,
  );
  section("labels.having", listOf(d.having), "No having rules", (o) => spaced(asText(o.column), asText(o.op), asText(o.value)));
  section("labels.orderBy", listOf(d.order_by), "No order by rules", (o) => spaced(asText(o.column), asText(o.direction)));

  const recipes = listOf(d.new_cols);
  out.push({
    heading: "NEW COLUMNS",
    items: recipes.length === 0 ? [["N/A"]] : recipes.map((r) => [describeRecipe(r, t, describe)]),
  });
  return out;
}
