"use client";
import LegalPage from "../../src/docs/LegalPage";

export default function Page() {
  return <LegalPage inOverlay={false} />;
}
