"use client";
export default function MainPage() {
  return <main />;
}
