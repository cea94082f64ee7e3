"use client";
// The drag handling both sortable lists share: a drag starts after 4 pixels,
// so a plain click on an entry (or its buttons) still acts, and a drop over
// another entry moves the dragged one to its place.
import { PointerSensor, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";

export function useSortDrag(ids: string[], onMove: (from: number, to: number) => void) {
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 4 } }));
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const from = ids.indexOf(String(active.id));
    const to = ids.indexOf(String(over.id));
    if (from >= 0 && to >= 0) onMove(from, to);
  };
  return { sensors, onDragEnd };
}
