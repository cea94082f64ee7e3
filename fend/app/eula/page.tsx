"use client";
import EulaPage from "../../src/docs/EulaPage";

export default function Page() {
  return <EulaPage inOverlay={false} />;
}
