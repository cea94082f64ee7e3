// Refusals met against the processor stand-in that keeps its tables: a new
// column or a filter whose value cannot apply is refused by name, and the page
// never announces or lists what the processor did not do.
import { describe, expect, it } from "vitest";
import { get, set, type PageCtx } from "../session/pageStore";
import { applyFilterSet, loadMasterFile } from "../session/flows";
import { fakeCtx } from "../testing/testCtx";
import { fakeProcessor, table } from "../testing/fakeProcessor";
import { addNewColumn } from "./flows";

const NUMS = table(["c1", "c2"], [1, "a"], [2, "b"], [3, "a"]);

async function loaded(): Promise<PageCtx & { fake: ReturnType<typeof fakeProcessor> }> {
  const ctx = fakeCtx(fakeProcessor({ files: { "/d/n.csv": NUMS } }));
  await loadMasterFile(ctx, "/d/n.csv");
  return ctx;
}

describe("a conditional new column", () => {
  const panel = (from: string, filter: string, value: string) => ({
    newColumnOpen: true,
    ncName: "c7",
    ncPopulateFrom: from,
    ncConditionFilter: filter,
    ncConditionValue: value,
    ncTrueValue: "y",
    ncFalseValue: "n",
  });

  it("that the processor refuses shows its message naming the condition, and adds nothing", async () => {
    const ctx = await loaded();
    set(ctx, panel("c1", "!= not equals", "abc"));
    await addNewColumn(ctx);
    await ctx.fake.drain();
    const s = get(ctx);
    expect(s.toastMessage.trim()).toBe('Filter "!= not equals" on c1 needs a number or a date, not "abc"');
    expect(s.columns).toEqual(["c1", "c2"]);
    expect(s.recipes).toEqual([]);
    expect(s.selectedCols).toEqual([]);
    expect(s.newColumnOpen).toBe(true);
  });

  it("answered without the column in the list is not announced as added", async () => {
    const ctx = await loaded();
    // A source the table no longer has: the processor answers ok and adds nothing.
    set(ctx, panel("gone", "= equals", "1"));
    await addNewColumn(ctx);
    await ctx.fake.drain();
    const s = get(ctx);
    expect(s.toastMessage.trim()).toBe("t(message.noColumnAdded): c7");
    expect(s.recipes).toEqual([]);
    expect(s.selectedCols).toEqual([]);
  });

  it("that is made is announced, stored and selected", async () => {
    const ctx = await loaded();
    set(ctx, panel("c1", "!= not equals", "2"));
    await addNewColumn(ctx);
    await ctx.fake.drain();
    const s = get(ctx);
    expect(s.toastMessage.trim()).toBe("Added new column: c7");
    expect(s.columns).toEqual(["c1", "c2", "c7"]);
    expect(s.recipes.map((r) => r.column)).toEqual(["c7"]);
    expect(s.selectedCols).toEqual(["c7"]);
  });
});

describe("a math filter whose expression does not read", () => {
  it.each(["+", "2 *", "sqrt("])("%s is refused by name and the filtered view stays", async (expr) => {
    const ctx = await loaded();
    const before = get(ctx).filteredPreview;
    await applyFilterSet(ctx, [{ id: "m", column: "c1", name: "math", value: expr, sort: "None" }]);
    await ctx.fake.drain();
    // Looked up, as every filter-list refusal: the test dictionary shows the key.
    expect(get(ctx).toastMessage).toContain(`Filter "math" on c1 needs an expression it can read, not "${expr}"`);
    expect(get(ctx).filteredPreview).toBe(before);
    expect(ctx.fake.sent.filter((r) => r.includes("column_info_curr"))).toEqual([]);
  });
});
