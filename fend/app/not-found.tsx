"use client";
import NotFound from "../src/layout/NotFound";

export default function NotFoundPage() {
  return <NotFound />;
}
