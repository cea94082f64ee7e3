// A shell event listener for the life of an effect. The shell's listen
// resolves later; a cleanup that comes first must still end the listener once
// it exists, and no event may reach the handler after the cleanup.
import { listen, type ShellEvent, type Unlisten } from "./shell";

type Listen = <P>(event: string, handler: (e: ShellEvent<P>) => void) => Promise<Unlisten>;

export function listenWhile<P = unknown>(
  event: string,
  handler: (e: ShellEvent<P>) => void,
  listenFn: Listen = listen,
): () => void {
  let ended = false;
  let unlisten: Unlisten | null = null;
  listenFn<P>(event, (e) => {
    if (!ended) handler(e);
  }).then(
    (u) => {
      if (ended) u();
      else unlisten = u;
    },
    (e) => console.error(`could not listen to ${event}:`, e),
  );
  return () => {
    ended = true;
    if (unlisten) {
      unlisten();
      unlisten = null;
    }
  };
}
