"use client";
// A vertical list whose entries can be dragged into a new order.
import { useId, type ReactNode } from "react";
import { DndContext, closestCenter } from "@dnd-kit/core";
import { SortableContext, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { useSortDrag } from "../ui/useSortDrag";
import styles from "./GroupTab.module.css";

interface Props {
  ids: string[];
  onMove: (from: number, to: number) => void;
  render: (id: string, index: number) => ReactNode;
  testId?: string;
}

export default function SortableList({ ids, onMove, render, testId }: Props) {
  const dndId = useId();
  const { sensors, onDragEnd } = useSortDrag(ids, onMove);
  return (
    <DndContext id={dndId} sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
      <SortableContext items={ids} strategy={verticalListSortingStrategy}>
        <ol className={styles.list} data-testid={testId}>
          {ids.map((id, i) => (
            <Item key={id} id={id}>
              {render(id, i)}
            </Item>
          ))}
        </ol>
      </SortableContext>
    </DndContext>
  );
}

function Item({ id, children }: { id: string; children: ReactNode }) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id });
  return (
    <li
      ref={setNodeRef}
      className={isDragging ? `${styles.entry} ${styles.dragging}` : styles.entry}
      style={{ transform: CSS.Transform.toString(transform), transition }}
      {...attributes}
      {...listeners}
    >
      {children}
    </li>
  );
}
