"use client";
import ManualPage from "../../src/docs/ManualPage";

export default function Page() {
  return <ManualPage inOverlay={false} />;
}
