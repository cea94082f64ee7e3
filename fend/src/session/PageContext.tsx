"use client";
// Gives the page's components its store and flow context.
import { createContext, useContext } from "react";
import { useStore } from "zustand";
import type { PageCtx, PageState } from "./pageStore";

export const PageCtxContext = createContext<PageCtx | null>(null);

export function usePageCtx(): PageCtx {
  const ctx = useContext(PageCtxContext);
  if (!ctx) throw new Error("usePageCtx must be used within the main page");
  return ctx;
}

export function usePage<T>(selector: (s: PageState) => T): T {
  return useStore(usePageCtx().store, selector);
}
