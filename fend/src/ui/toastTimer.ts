// The toast's course: shown at once, fading from 2700 ms, gone at 3000 ms
// after the message was set; a new message starts the course again.
export type ToastPhase = "hidden" | "shown" | "fading";

export const TOAST_FADE_MS = 2700;
export const TOAST_GONE_MS = 3000;

export function createToastTimer(onPhase: (phase: ToastPhase) => void) {
  let timers: ReturnType<typeof setTimeout>[] = [];
  const clear = () => {
    timers.forEach(clearTimeout);
    timers = [];
  };
  return {
    show(message: string) {
      clear();
      if (!message) {
        onPhase("hidden");
        return;
      }
      onPhase("shown");
      timers.push(setTimeout(() => onPhase("fading"), TOAST_FADE_MS));
      timers.push(setTimeout(() => onPhase("hidden"), TOAST_GONE_MS));
    },
    stop: clear,
  };
}
