"use client";
// Puts the theme on the document root while a page shows its settings.
import { useEffect } from "react";
import { themeFor } from "./theme";

export function useTheme(auto_mode: boolean, dark_mode: boolean): void {
  useEffect(() => {
    document.documentElement.setAttribute("data-theme", themeFor({ auto_mode, dark_mode }));
  }, [auto_mode, dark_mode]);
}
