"use client";
// The preview table: "#" and the columns, the rows of the current mode (in
// full mode one window between two spacers), the pivot header, zoom.
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { usePage, usePageCtx } from "../session/PageContext";
import { onPreviewScroll, setPreviewScroller, shownPreview, viewRowTotal, zoomBy } from "./preview";
import { cellText, hoverPlacement, rowNumbers, rowsShown, spacerHeights } from "./previewMath";
import { buildPivotHeader } from "./pivotHeader";
import styles from "./PreviewTable.module.css";

interface Hover {
  text: string;
  left: number;
  top?: number;
  bottom?: number;
}

export default function PreviewTable() {
  const ctx = usePageCtx();
  const view = usePage((s) => s.previewView);
  const preview = usePage(shownPreview);
  const mode = usePage((s) => s.rowMode);
  const cache = usePage((s) => s.sliceCache[s.previewView]);
  const rowTotal = usePage((s) => viewRowTotal(s, s.previewView));
  const zoom = usePage((s) => s.zoom);
  const offset = usePage((s) => s.scrollOffset);
  const groupBy = usePage((s) => s.groupBy);
  const pivotColumns = usePage((s) => s.pivotColumns);
  const results = usePage((s) => s.resultColumns);
  const [hover, setHover] = useState<Hover | null>(null);
  const box = useRef<HTMLDivElement | null>(null);

  const columns = useMemo(() => preview?.columns ?? [], [preview]);
  const rows = useMemo(() => rowsShown(preview, mode, cache), [preview, mode, cache]);
  const numbers = useMemo(() => rowNumbers(rows, mode, cache, rowTotal), [rows, mode, cache, rowTotal]);
  const pivot = useMemo(
    () => (view === "grouped" ? buildPivotHeader(columns, groupBy, pivotColumns, results) : null),
    [view, columns, groupBy, pivotColumns, results],
  );
  const total = cache.fullTotal || rowTotal || rows.length;
  const spacers = mode === "full" ? spacerHeights(cache.fullStart, rows.length, total, zoom, offset) : null;
  const span = columns.length + 1;

  // One scrolling box per view: a new view starts at the top.
  const attach = useCallback(
    (el: HTMLDivElement | null) => {
      box.current = el;
      setPreviewScroller(ctx, el);
    },
    [ctx],
  );

  // Control/Command with the wheel zooms; a native listener, since React's is passive.
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      if (!(e.ctrlKey || e.metaKey)) return;
      e.preventDefault();
      if (e.deltaY !== 0) zoomBy(ctx, e.deltaY < 0 ? 0.1 : -0.1);
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [ctx, view]);

  const onOver = (e: MouseEvent<HTMLTableSectionElement>) => {
    const cell = (e.target as HTMLElement).closest("td[data-text]") as HTMLElement | null;
    const text = cell?.dataset.text ?? "";
    if (!cell || text === "") {
      setHover(null);
      return;
    }
    const r = cell.getBoundingClientRect();
    setHover({ text, ...hoverPlacement(r, { width: window.innerWidth, height: window.innerHeight }) });
  };

  return (
    <div
      key={view}
      ref={attach}
      className={styles.scroll}
      onScroll={() => {
        setHover(null);
        onPreviewScroll(ctx);
      }}
      data-testid="preview-scroll"
    >
      <table className={styles.table} style={{ zoom }} data-testid="preview-table">
        <thead>
          {pivot ? (
            pivot.rows.map((row, l) => (
              <tr key={l} className={styles.headRow}>
                {row.map((c, i) => (
                  <th
                    key={i}
                    colSpan={c.colSpan}
                    rowSpan={c.rowSpan}
                    className={c.colSpan > 1 ? styles.group : undefined}
                    style={{ top: pivot.tops[l] }}
                  >
                    {c.label}
                  </th>
                ))}
              </tr>
            ))
          ) : (
            <tr className={styles.headRow}>
              <th className={styles.num}>#</th>
              {columns.map((c) => (
                <th key={c} title={c}>
                  {c}
                </th>
              ))}
            </tr>
          )}
        </thead>
        <tbody onMouseOver={onOver} onMouseLeave={() => setHover(null)}>
          {spacers && spacers.top > 0 && (
            <tr className={styles.spacer} style={{ height: spacers.top }} aria-hidden="true">
              <td colSpan={span} />
            </tr>
          )}
          {rows.map((row, i) => (
            <tr key={i} className={styles.row} data-testid="preview-row">
              <td className={styles.num}>{numbers[i]}</td>
              {columns.map((c) => {
                const text = cellText(row[c]);
                return (
                  <td key={c} data-text={text}>
                    {text}
                  </td>
                );
              })}
            </tr>
          ))}
          {spacers && spacers.bottom > 0 && (
            <tr className={styles.spacer} style={{ height: spacers.bottom }} aria-hidden="true">
              <td colSpan={span} />
            </tr>
          )}
        </tbody>
      </table>
      {hover && (
        <div className={styles.hover} style={{ left: hover.left, top: hover.top, bottom: hover.bottom }}>
          {hover.text}
        </div>
      )}
    </div>
  );
}

