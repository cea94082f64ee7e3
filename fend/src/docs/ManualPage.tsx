"use client";
/** inOverlay: shown over the main page (close returns there) or as its own route. */
export default function ManualPage({ inOverlay }: { inOverlay: boolean }) {
  void inOverlay;
  return <div />;
}
