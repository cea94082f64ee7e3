"use client";
// Option lists several selectors share.
import { SAVE_TYPES } from "../base/saveTypes";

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
