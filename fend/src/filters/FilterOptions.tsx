"use client";
// The offered filter names as option groups; values stay the English names.
import { filterOptionGroups, type Translate } from "../model/filterOptions";

export function FilterOptions({ names, t }: { names: string[]; t: Translate }) {
  return (
    <>
      {filterOptionGroups(names, t).map((g) => (
        <optgroup key={g.key} label={g.label}>
          {g.options.map((o) => (
            <option key={o.value} value={o.value} title={o.title}>
              {o.text}
            </option>
          ))}
        </optgroup>
      ))}
    </>
  );
}
