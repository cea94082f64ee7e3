"use client";
export default function FiltersTab() {
  return <div />;
}
