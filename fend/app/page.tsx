"use client";
export default function Page() {
  return <main>Tavlin</main>;
}
