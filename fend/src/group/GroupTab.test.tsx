import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { PageCtxContext } from "../session/PageContext";
import { get, set } from "../session/pageStore";
import { TranslationProvider } from "../i18n/TranslationProvider";
import { ok, testCtx } from "../testing/objectTestCtx";

import GroupTab from "./GroupTab";

afterEach(cleanup);

function mount(answers = {}) {
  const ctx = testCtx(answers);
  set(ctx, { columns: ["Region", "Year", "Sales"], masterPath: "/d/sales.csv" });
  render(
    <TranslationProvider>
      <PageCtxContext.Provider value={ctx}>
        <GroupTab />
      </PageCtxContext.Provider>
    </TranslationProvider>,
  );
  return ctx;
}

/** Chooses the option showing the text, as a user would. */
function pick(label: string, text: string) {
  const select = screen.getByLabelText(label) as HTMLSelectElement;
  const option = Array.from(select.options).find((o) => o.text === text);
  if (!option) throw new Error(`no option ${text} in ${label}`);
  fireEvent.change(select, { target: { value: option.value } });
}
const steps = () => screen.getAllByTestId(/^step-/).map((el) => [el.dataset.testid, el.querySelector("span")?.textContent]);

describe("Group tab", () => {
  it("shows the later steps as the lists fill, numbered in the order shown", () => {
    const ctx = mount();
    expect(steps()).toEqual([["step-conditions", "1"], ["step-groupBy", "2"]]);
    expect(screen.queryByTestId("group-apply")).toBeNull();
    pick("Group by: Column", "Region");
    fireEvent.click(screen.getByLabelText("Add + Group by"));
    expect(steps().map((s) => s[0])).toEqual(["step-conditions", "step-groupBy", "step-pivot", "step-result"]);
    pick("Result: Aggregation", "Sum");
    pick("Result: Column", "Sales");
    expect((screen.getByLabelText("Result name") as HTMLInputElement).value).toBe("Sales Sum");
    fireEvent.click(screen.getByLabelText("Add + Result"));
    expect(steps().map((s) => s[1])).toEqual(["1", "2", "3", "4", "5", "6"]);
    expect(within(screen.getByTestId("result-list")).getByText('Sum Sales as "Sales Sum"')).toBeTruthy();
    expect(get(ctx).resultColumns).toHaveLength(1);
    fireEvent.click(screen.getByTestId("group-apply"));
    expect(ctx.sent.at(-1)).toMatchObject({ apply_sql_builder: true, group_by: ["Region"], result_cols: get(ctx).resultColumns });
  });

  it("a column called None is a column like any other", () => {
    const ctx = mount();
    act(() => set(ctx, { columns: ["None", "Sales"] }));
    const select = screen.getByLabelText("Group by: Column") as HTMLSelectElement;
    // The first "None" is the nothing-chosen option, the second the column.
    const [nothing, column] = Array.from(select.options).filter((o) => o.text === "None");
    fireEvent.change(select, { target: { value: column.value } });
    fireEvent.click(screen.getByLabelText("Add + Group by"));
    expect(get(ctx).groupBy).toEqual(["None"]);
    fireEvent.change(select, { target: { value: nothing.value } });
    fireEvent.click(screen.getByLabelText("Add + Group by"));
    expect(get(ctx).groupBy).toEqual(["None"]);
  });

  it("disables the value field for operators without a value", () => {
    mount();
    pick("Conditions: Operator", "IS EMPTY");
    const field = screen.getByLabelText("Conditions: Value") as HTMLInputElement;
    expect(field.disabled).toBe(true);
    expect(field.placeholder).toBe("No value needed");
  });

  it("saves a group set from the save panel", async () => {
    const ctx = mount({ save_group_set: ok({ file_path: "/data/groups/my_group.json" }) });
    set(ctx, { groupBy: ["Region"] });
    fireEvent.click(await screen.findByTestId("group-save"));
    expect(screen.getByTestId("group-save-panel")).toBeTruthy();
    // The totals, which the set keeps, can still be changed while saving.
    fireEvent.click(screen.getByLabelText("Total row"));
    expect(get(ctx).totalRow).toBe(true);
    expect(screen.getByText("No pivot columns")).toBeTruthy();
    fireEvent.click(screen.getByTestId("group-save"));
    await vi.waitFor(() => expect(get(ctx).groupSaveOpen).toBe(false));
    expect(ctx.sent[0]).toMatchObject({ save_group_set: true, file_name: "my_group" });
    expect(get(ctx).toastMessage).toBe("Group settings saved as my_group.json ");
  });
});
