"use client";
// The frame shared by the three documents: a header band with the close button,
// title and subtitle (and the language menu where the document follows the
// chosen language), over a scrolling body that returns to the top whenever the
// document's menu item is chosen again.
import { useEffect, useRef, type ReactNode } from "react";
import { useRouter } from "next/navigation";
import { CloseIcon } from "../ui/icons";
import { useOverlayStore } from "../layout/overlayStore";
import { inShell, listen, type Unlisten } from "../native/shell";
import styles from "./Docs.module.css";

export interface DocLayoutProps {
  inOverlay: boolean;
  /** Menu event that shows this document. */
  menuEvent: string;
  closeLabel: string;
  title: string;
  subtitle: string;
  languageMenu?: ReactNode;
  children: ReactNode;
}

export default function DocLayout({ inOverlay, menuEvent, closeLabel, title, subtitle, languageMenu, children }: DocLayoutProps) {
  const router = useRouter();
  const closePage = useOverlayStore((s) => s.closePage);
  const scroller = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!inShell()) return;
    let alive = true;
    let unlisten: Unlisten | undefined;
    listen(menuEvent, () => scroller.current?.scrollTo({ top: 0 })).then(
      (u) => {
        if (alive) unlisten = u;
        else u();
      },
      (e) => console.error(`docs: could not listen to ${menuEvent}:`, e),
    );
    return () => {
      alive = false;
      unlisten?.();
    };
  }, [menuEvent]);

  const close = () => {
    if (inOverlay) closePage();
    else router.push("/");
  };

  return (
    <div ref={scroller} className={styles.page} data-doc-scroller="">
      <header className={styles.band}>
        {languageMenu !== undefined && <div className={styles.langSlot}>{languageMenu}</div>}
        <button type="button" className={styles.close} aria-label={closeLabel} title={closeLabel} onClick={close}>
          <CloseIcon size={30} />
        </button>
        <h1 className={styles.title}>{title}</h1>
        <p className={styles.subtitle}>{subtitle}</p>
      </header>
      <div className={styles.body}>{children}</div>
    </div>
  );
}
