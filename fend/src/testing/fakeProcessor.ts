// A processor stand-in for flow tests that keeps state like the real one: the
// loaded table, the filtered and grouped results and the current view. It
// takes requests in the order they are sent and answers them in that order,
// a few promise turns later (or when released), so a test sees what a
// request sent at the wrong place in the line really gets back.
import type { Backend, Reply, Request } from "../native/backend";
import { shapedPreview } from "./previewFixture";

export type Row = Record<string, unknown>;
export interface Table {
  columns: string[];
  rows: Row[];
}

interface Held {
  orig: Table;
  base: Table;
  view: Table;
  filtered: Table | null;
  grouped: Table | null;
  selected: string[];
}

export interface Saved {
  path: string;
  table: Table;
}

export interface FakeProcessor {
  backend: Backend;
  /** Saved filter sets by path, as saved_file_list lists them and the renames move them. */
  filterSets: Record<string, Record<string, unknown>>;
  /** Every request as JSON text, in the order sent. */
  sent: string[];
  /** Tables written by save_current_file. */
  saved: Saved[];
  /** Settings written by save_tvl, by target path. */
  projects: Record<string, Record<string, unknown>>;
  /** Holds replies back until release() (they still leave in order). */
  hold(): void;
  release(): void;
  /** Lets every reply due come back. */
  drain(): Promise<void>;
}

/** A table from a header line and rows of cells. */
export function table(columns: string[], ...rows: unknown[][]): Table {
  return { columns, rows: rows.map((r) => Object.fromEntries(columns.map((c, i) => [c, r[i] ?? null]))) };
}

const cellText = (v: unknown): string => (v === null || v === undefined ? "" : String(v));

function select(t: Table, names: string[]): Table {
  return { columns: [...names], rows: t.rows.map((r) => Object.fromEntries(names.map((n) => [n, r[n]]))) };
}

function withHeaderRow(orig: Table, n: number): Table {
  if (n < 1 || n > orig.rows.length) return orig;
  const names = orig.columns.map((c, i) => cellText(orig.rows[n - 1][c]) || `Unnamed${i}`);
  return {
    columns: names,
    rows: orig.rows.slice(n).map((r) => Object.fromEntries(orig.columns.map((c, i) => [names[i], r[c]]))),
  };
}

/** Keeps the rows whose column equals the entry's value (one kind of filter is all the flows need). */
function filtered(t: Table, list: { column?: unknown; value?: unknown }[]): Table {
  return { columns: t.columns, rows: t.rows.filter((r) => list.every((f) => cellText(r[String(f.column)]) === cellText(f.value))) };
}

const COMPARISONS = ["= equals", "!= not equals", "< less than", "<= less than or equals", "> greater than", ">= greater or equals"];

/** A rough stand-in for the expression reader: no operand after an operator, or an unclosed call, does not read. */
const mathReads = (expr: string): boolean => {
  const e = expr.trim();
  return e !== "" && !/[-+*/%^(]$/.test(e) && !/^[-+*/%^]+$/.test(e);
};

/** The refusal the processor gives for a filter whose value cannot apply (the cases the flows meet). */
function unusable(t: Table, name: string, column: string, value: string): string | null {
  if (!t.columns.includes(column)) return null;
  const first = value.split(",")[0].trim();
  if (COMPARISONS.includes(name) && (first === "" || !Number.isFinite(Number(first))))
    return `Filter "${name}" on ${column} needs a number or a date, not "${value}"`;
  if (name === "replace" && !value.includes(":")) return `Filter "replace" on ${column} needs old : new pairs, not "${value}"`;
  if (name === "math" && !mathReads(first)) return `Filter "math" on ${column} needs an expression it can read, not "${value}"`;
  return null;
}

/** The table the Filtered view shows: the filtered result, else the selection, else base. */
const filteredView = (d: Held): Table => d.filtered ?? (d.selected.length > 0 ? select(d.base, d.selected) : d.base);

/** Counts the rows per value of the first group-by column, in first-seen order. */
function grouped(t: Table, by: string[]): Table {
  const key = by[0] ?? t.columns[0];
  const counts = new Map<string, number>();
  for (const r of t.rows) counts.set(cellText(r[key]), (counts.get(cellText(r[key])) ?? 0) + 1);
  return table([key, "count"], ...[...counts].map(([k, n]) => [k, n]));
}

const shown = (t: Table): Reply => ({
  status: "ok",
  stats: [t.rows.length, t.columns.length],
  data_preview: shapedPreview(t.columns, t.rows.length, (i) => t.rows[i]),
});

const fail = (message: string): Reply => ({ status: "500", message });

export function fakeProcessor(
  opts: {
    files?: Record<string, Table>;
    settings?: Record<string, Record<string, unknown>>;
    filterSets?: Record<string, Record<string, unknown>>;
  } = {},
): FakeProcessor {
  const files = opts.files ?? {};
  let df: Held | null = null;
  let held = false;
  let line: Promise<void> = Promise.resolve();
  const waiting: (() => void)[] = [];
  const fake: FakeProcessor = {
    backend: async () => undefined,
    sent: [],
    saved: [],
    projects: {},
    filterSets: opts.filterSets ?? {},
    hold: () => {
      held = true;
    },
    release: () => {
      held = false;
      for (const go of waiting.splice(0)) go();
    },
    drain: async () => {
      for (let i = 0; i < 200; i++) await Promise.resolve();
    },
  };

  function load(t: Table): Reply {
    df = { orig: t, base: t, view: t, filtered: null, grouped: null, selected: [] };
    return { ...shown(t), columns: t.columns, sheet_names: [], active_sheet: "" };
  }

  function answer(request: Request): Reply {
    const action = Object.keys(request)[0];
    if (action === "master_file" || action === "open_tvl" || action === "quick_filter_apply_save") {
      const path = String(action === "quick_filter_apply_save" ? request.saving_folder : request[action]);
      const t = files[path];
      if (!t) return fail("Cannot open file");
      const reply = load(t);
      if (action === "quick_filter_apply_save") {
        // Like the processor, a set naming columns the file lacks is refused after the reload.
        if (String(request.quick_filter_apply_save).endsWith("missing.json")) return fail("Columns does not match!");
        return { status: "ok", message: "File saved", saved_path: path + "_flt" };
      }
      return action === "open_tvl" ? { ...reply, settings: opts.settings?.[path] ?? {} } : reply;
    }
    if (action === "reset_master") {
      df = null;
      return { status: "ok" };
    }
    if (action === "saved_file_list") {
      const files = Object.entries(fake.filterSets).map(([name, data], i) => ({ name, created_at: i, data }));
      return { status: "ok", files };
    }
    if (action === "rename_filter_file") {
      const from = String(request.rename_filter_file);
      const to = `${from.slice(0, from.lastIndexOf("/") + 1)}${String(request.new_file_name).trim()}.json`;
      if (!(from in fake.filterSets)) return fail("File not found");
      if (to !== from && to in fake.filterSets) return fail("A filter with that name already exists");
      const data = fake.filterSets[from];
      delete fake.filterSets[from];
      fake.filterSets[to] = data;
      return { status: "ok", message: "renamed successfully", file_path: to };
    }
    if (!df) return fail("No master file loaded");
    const d = df;
    switch (action) {
      case "header_row": {
        d.base = withHeaderRow(d.orig, Number(request.header_row));
        Object.assign(d, { view: d.base, filtered: null, grouped: null, selected: [] });
        return { ...shown(d.view), columns: d.base.columns };
      }
      case "selected_columns": {
        d.selected = (request.selected_columns as string[]) ?? [];
        d.view = d.filtered = select(d.base, d.selected);
        return { ...shown(d.view), columns: d.base.columns };
      }
      case "apply_filter_set": {
        const source = d.selected.length > 0 ? select(d.base, d.selected) : d.base;
        const list = (request.apply_filter_set as { column: string; name?: string; value: string }[]) ?? [];
        for (const f of list) {
          const why = unusable(source, String(f.name ?? ""), f.column, String(f.value ?? ""));
          if (why) return fail(why);
        }
        d.view = d.filtered = filtered(source, list);
        return shown(d.view);
      }
      case "apply_sql_builder": {
        const by = (request.group_by as string[]) ?? [];
        if (by.some((c) => !d.base.columns.includes(c))) return fail(`Column not found: ${by.join(", ")}`);
        d.view = d.grouped = grouped(d.filtered ?? d.base, by);
        return shown(d.view);
      }
      case "adding_new_column_one": {
        const name = String(request.adding_new_column_one);
        const constant = request.new_column_value;
        let cell: (r: Row) => unknown = () => constant;
        if (typeof constant !== "string" || constant === "" || constant === "None") {
          // A condition on a source column: its true text where the cell equals the value.
          const terms = (request.filter_terms ?? {}) as Record<string, string | undefined>;
          const from = terms.from_col ?? "";
          const value = terms.filter_value ?? "";
          const why = unusable(d.base, terms.filter_name ?? "", from, value);
          if (why) return fail(why);
          if (!d.base.columns.includes(from)) return { status: "ok", new_col: name, all_cols: d.base.columns };
          cell = (r) => (cellText(r[from]) === value ? terms.true_value : terms.false_value) ?? "";
        }
        const columns = d.base.columns.includes(name) ? d.base.columns : [...d.base.columns, name];
        d.base = { columns, rows: d.base.rows.map((r) => ({ ...r, [name]: cell(r) })) };
        return { status: "ok", new_col: name, all_cols: d.base.columns };
      }
      case "switch_preview":
        if (request.switch_preview === "grouped") {
          if (!d.grouped) return { status: "ok", empty: true };
          d.view = d.grouped;
        } else d.view = filteredView(d);
        return shown(d.view);
      case "get_preview_slice": {
        const total = d.view.rows.length;
        const count = Math.min(typeof request.limit === "number" ? request.limit : 50, total);
        const mode = request.mode;
        const offset = typeof request.offset === "number" ? Math.min(request.offset, total - count) : 0;
        const start = mode === "head" ? 0 : mode === "tail" ? total - count : offset;
        return { status: "ok", data_preview: { columns: d.view.columns, rows: d.view.rows.slice(start, start + count), start, total } };
      }
      case "save_current_file": {
        const which = request.preview_view;
        if (which === "grouped" && !d.grouped) return fail("No grouped result to save");
        const t = which === "grouped" ? d.grouped! : which === "filtered" ? filteredView(d) : d.view;
        const path = String(request.new_file_name ?? "out");
        fake.saved.push({ path, table: t });
        return { status: "ok", message: "File saved", saved_path: path };
      }
      case "save_tvl":
        fake.projects[String(request.save_tvl)] = request.settings as Record<string, unknown>;
        return { status: "ok", message: "Project saved", saved_path: String(request.save_tvl) };
      case "column_info_curr":
      case "column_info_orig": {
        // Counted over the current view, or the loaded table, as the processor does.
        const t = action === "column_info_curr" ? d.view : d.orig;
        const column = String(request[action]);
        if (!t.columns.includes(column)) return fail(`Column not found: ${column}`);
        const unique = new Set(t.rows.map((r) => JSON.stringify(r[column] ?? null))).size;
        return { status: "ok", info: { dtype: "object", col_filters: [], unique } };
      }
      default:
        return { status: "ok" };
    }
  }

  fake.backend = (request) => {
    fake.sent.push(JSON.stringify(request));
    // Taken at once, in order, like the real processor behind its lock.
    const reply = structuredClone(answer(request));
    const before = line;
    const after = before.then(async () => {
      for (let i = 0; i < 3; i++) await Promise.resolve();
      if (held) await new Promise<void>((go) => waiting.push(go));
    });
    line = after;
    return after.then(() => reply);
  };
  return fake;
}
