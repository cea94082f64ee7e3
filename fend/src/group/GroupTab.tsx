"use client";
export default function GroupTab() {
  return <div />;
}
