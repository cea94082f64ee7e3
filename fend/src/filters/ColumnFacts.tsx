"use client";
// A column's type, unique count and empty count, as the column info shows them.
import type { Translate } from "../model/filterOptions";
import type { ColumnInfo } from "../model/filtersState";

export function ColumnFacts({ info, t }: { info: ColumnInfo; t: Translate }) {
  return (
    <>
      <span>
        {t("info.dataType")}: <b>{info.dtype}</b>
      </span>
      <span>
        {t("info.unique")}: <b>{info.unique_count}</b>
      </span>
      <span>
        {t("info.null")}: <b>{info.null_count}</b>
      </span>
    </>
  );
}
