"use client";
// Menu bar items that show a document arrive as shell events; each opens its
// document over the page. Outside the shell nothing is registered.
import { useEffect } from "react";
import { inShell } from "../native/shell";
import { listenWhile } from "../native/listenWhile";
import { overlayEvents, useOverlayStore } from "./overlayStore";

export default function MenuEventBridge() {
  useEffect(() => {
    if (!inShell()) return;
    const stops = overlayEvents.map(([event, page]) => listenWhile(event, () => useOverlayStore.getState().openPage(page)));
    return () => stops.forEach((stop) => stop());
  }, []);
  return null;
}
