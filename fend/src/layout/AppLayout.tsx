"use client";
// What every route is wrapped in: the language, the menu-event bridge, the
// page itself and the document overlay above it.
import type { ReactNode } from "react";
import { TranslationProvider } from "../i18n/TranslationProvider";
import MenuEventBridge from "./MenuEventBridge";
import OverlayLayer from "./OverlayLayer";

export default function AppLayout({ children }: { children: ReactNode }) {
  return (
    <TranslationProvider>
      <MenuEventBridge />
      {children}
      <OverlayLayer />
    </TranslationProvider>
  );
}
