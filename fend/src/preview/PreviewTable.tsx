"use client";
// The preview table: "#" and the columns, the rows of the current mode (in
// full mode one window between two spacers), the pivot header, zoom.
import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
} from "react";
import { usePage, usePageCtx } from "../session/PageContext";
import {
  notePreviewLayout,
  onPreviewKey,
  onPreviewScroll,
  onPreviewWheel,
  setPreviewScroller,
  shownPreview,
  viewRowTotal,
  zoomBy,
} from "./preview";
import { cellText, fullLayout, hoverPlacement, rowNumbers, rowsShown } from "./previewMath";
import type { RowObject } from "../model/mainState";
import { buildPivotHeader } from "./pivotHeader";
import styles from "./PreviewTable.module.css";

// A row re-renders only when its data or number changes: scrolled past the
// cap, every scroll step moves the spacers while the rows stay.
const Row = memo(function Row({ row, number, columns }: { row: RowObject; number: string; columns: string[] }) {
  return (
    <tr className={styles.row} data-testid="preview-row">
      <td className={styles.num}>{number}</td>
      {columns.map((c) => {
        const text = cellText(row[c]);
        return (
          <td key={c} data-text={text}>
            {text}
          </td>
        );
      })}
    </tr>
  );
});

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
  const scroll = usePage((s) => s.fullScroll);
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
  const layout = mode === "full" ? fullLayout(cache.fullStart, rows.length, total, zoom, scroll) : null;
  const skip = layout ? layout.from - cache.fullStart : 0;
  const drawn = layout ? rows.slice(skip, layout.to - cache.fullStart) : rows;
  const span = columns.length + 1;

  // The header's height, measured when the zoom, the columns, the total or the
  // box's size change; never after a scroll, whose rows would feed back into
  // it. In Full it is what the box scrolls beyond the rows area: a rectangle
  // inside the zoomed table is not in screen pixels in every engine.
  const head = useRef<HTMLTableSectionElement | null>(null);
  const bodyPx = useRef<number | undefined>(undefined);
  const body = layout?.body;
  const measure = useCallback(() => {
    const el = box.current;
    const th = head.current;
    if (!el || !th) return;
    const rowsArea = bodyPx.current;
    const scrolls = rowsArea !== undefined && el.scrollHeight > el.clientHeight;
    notePreviewLayout(ctx, scrolls ? Math.max(0, el.scrollHeight - rowsArea) : th.getBoundingClientRect().height);
  }, [ctx]);
  useLayoutEffect(() => {
    bodyPx.current = body;
    measure();
  }, [measure, body, zoom, columns, pivot, mode, view]);
  useEffect(() => {
    const el = box.current;
    const th = head.current;
    if (!el || !th || typeof ResizeObserver === "undefined") return;
    const seen = new ResizeObserver(measure);
    seen.observe(el);
    seen.observe(th);
    return () => seen.disconnect();
  }, [measure, view]);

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
      if (!(e.ctrlKey || e.metaKey)) {
        if (onPreviewWheel(ctx, e.deltaX, e.deltaY, e.deltaMode)) e.preventDefault();
        return;
      }
      e.preventDefault();
      if (e.deltaY !== 0) zoomBy(ctx, e.deltaY < 0 ? 0.1 : -0.1);
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [ctx, view]);

  const onKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    if (onPreviewKey(ctx, e.key, e.shiftKey)) e.preventDefault();
  };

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
      tabIndex={0}
      onKeyDown={onKey}
      onScroll={() => {
        setHover(null);
        onPreviewScroll(ctx);
      }}
      data-testid="preview-scroll"
    >
      <table className={styles.table} style={{ zoom }} data-testid="preview-table">
        <thead ref={head}>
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
        <tbody
          onMouseOver={onOver}
          onMouseLeave={() => setHover(null)}
          aria-busy={layout?.stale ? true : undefined}
          data-testid="preview-body"
        >
          {layout && layout.top > 0 && (
            <tr className={styles.spacer} style={{ height: layout.top }} aria-hidden="true">
              <td colSpan={span} />
            </tr>
          )}
          {drawn.map((row, i) => (
            <Row key={layout ? layout.from + i : i} row={row} number={numbers[skip + i]} columns={columns} />
          ))}
          {layout && layout.bottom > 0 && (
            <tr className={styles.spacer} style={{ height: layout.bottom }} aria-hidden="true">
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

