"use client";
export default function SavedTab() {
  return <div />;
}
