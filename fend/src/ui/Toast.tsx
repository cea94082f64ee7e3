"use client";
// The latest message, at the top centre for three seconds. The same text set
// again is no change and shows once (callers add a repeat mark).
import { useEffect, useRef, useState } from "react";
import { createToastTimer, type ToastPhase } from "./toastTimer";
import styles from "./Toast.module.css";

export default function Toast({ message }: { message: string }) {
  const [phase, setPhase] = useState<ToastPhase>("hidden");
  const timer = useRef<ReturnType<typeof createToastTimer> | null>(null);

  useEffect(() => {
    timer.current = createToastTimer(setPhase);
    return () => timer.current?.stop();
  }, []);

  useEffect(() => {
    timer.current?.show(message);
  }, [message]);

  if (phase === "hidden" || !message) return null;
  return (
    <div className={`${styles.toast} ${phase === "fading" ? styles.fading : ""}`} role="status" title={message}>
      {message}
    </div>
  );
}
