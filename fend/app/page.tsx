"use client";
// The root route. A path the export does not have is answered with this page
// too (by the shell's lookup), so it tells the two apart itself.
import { useEffect, useState } from "react";
import MainPage from "../src/page/MainPage";
import NotFound from "../src/layout/NotFound";
import { useOverlayStore } from "../src/layout/overlayStore";

const mainPaths = new Set(["", "/", "/index.html"]);

export default function Page() {
  const [route, setRoute] = useState<"main" | "unknown" | null>(null);
  useEffect(() => {
    const main = mainPaths.has(window.location.pathname);
    // A main page arriving from a document route starts without an overlay;
    // done here, before the menu listeners can have delivered anything.
    if (main) useOverlayStore.getState().closePage();
    setRoute(main ? "main" : "unknown");
  }, []);
  if (route === "unknown") return <NotFound />;
  return route === "main" ? <MainPage /> : null;
}
