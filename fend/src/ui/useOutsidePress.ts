"use client";
// Calls onPress for a mouse press outside the element (and outside `also`,
// e.g. the button that toggles it) while enabled.
import { useEffect, type RefObject } from "react";

export function useOutsidePress(
  ref: RefObject<HTMLElement | null>,
  onPress: () => void,
  enabled: boolean,
  also?: RefObject<HTMLElement | null>,
): void {
  useEffect(() => {
    if (!enabled) return;
    const handler = (e: MouseEvent) => {
      const target = e.target as Node | null;
      if (!target) return;
      if (ref.current?.contains(target) || also?.current?.contains(target)) return;
      onPress();
    };
    document.addEventListener("mousedown", handler);
    return () => document.removeEventListener("mousedown", handler);
  }, [ref, onPress, enabled, also]);
}
