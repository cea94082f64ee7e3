"use client";
// Option lists several selectors share.
import { SAVE_TYPES } from "../base/saveTypes";
import { choiceOption, NOTHING_OPTION } from "../base/choice";

/** One option per name, the name as value and text. */
export function NameOptions({ names }: { names: readonly string[] }) {
  return (
    <>
      {names.map((name) => (
        <option key={name} value={name}>
          {name}
        </option>
      ))}
    </>
  );
}

/** A column picker's options: "nothing chosen" with its text, then one per column (see base/choice). */
export function ColumnOptions({ names, none }: { names: readonly string[]; none: string }) {
  return (
    <>
      <option value={NOTHING_OPTION}>{none}</option>
      {names.map((name) => (
        <option key={name} value={choiceOption(name)}>
          {name}
        </option>
      ))}
    </>
  );
}

/** The file types a view or a quick apply can be saved as. */
export function SaveTypeOptions() {
  return (
    <>
      {SAVE_TYPES.map((type) => (
        <option key={type} value={type}>
          {type.toUpperCase()}
        </option>
      ))}
    </>
  );
}
