"use client";
// A row of chips that can be dragged into a new order and removed by a click.
import type { ReactNode } from "react";
import { closestCenter, DndContext } from "@dnd-kit/core";
import { horizontalListSortingStrategy, SortableContext, useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { useSortDrag } from "../ui/useSortDrag";
import styles from "./FiltersTab.module.css";

interface Props {
  items: string[];
  label: (item: string) => string;
  onMove: (from: number, to: number) => void;
  onRemove: (item: string) => void;
  /** Shown after each chip but the last (the concat separator). */
  between?: (index: number) => ReactNode;
  testId?: string;
}

export function SortableChips({ items, label, onMove, onRemove, between, testId }: Props) {
  const { sensors, onDragEnd } = useSortDrag(items, onMove);
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
      <SortableContext items={items} strategy={horizontalListSortingStrategy}>
        <div className={styles.chips} data-testid={testId}>
          {items.map((item, i) => (
            <SortableChip key={item} id={item} text={label(item)} onRemove={() => onRemove(item)}>
              {between && i < items.length - 1 ? between(i) : null}
            </SortableChip>
          ))}
        </div>
      </SortableContext>
    </DndContext>
  );
}

function SortableChip({ id, text, onRemove, children }: { id: string; text: string; onRemove: () => void; children: ReactNode }) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({ id });
  return (
    <span
      ref={setNodeRef}
      className={`${styles.chipItem} ${isDragging ? styles.dragging : ""}`}
      style={{ transform: CSS.Translate.toString(transform), transition }}
    >
      <button
        type="button"
        ref={setActivatorNodeRef}
        className={styles.chipSelected}
        title={id}
        onClick={onRemove}
        data-chip={id}
        {...attributes}
        {...listeners}
      >
        {text}
      </button>
      {children}
    </span>
  );
}
