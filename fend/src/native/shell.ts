// The page's only door to the native side: every use of the shell's globals
// goes through here, so tests can stand in for the window with one object.

export type Unlisten = () => void;

export interface ShellEvent<P = unknown> {
  event: string;
  id: number;
  payload: P;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface DialogOptions {
  title?: string;
  defaultPath?: string;
  directory?: boolean;
  multiple?: boolean;
  filters?: DialogFilter[];
}

export interface SettingsStore {
  get<T = unknown>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<unknown>;
  save(): Promise<unknown>;
}

export interface DragDropPayload {
  type: string;
  paths: string[];
  position?: { x: number; y: number };
}

interface TavlinGlobal {
  core: { invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> };
  event: { listen(event: string, handler: (e: ShellEvent) => void): Promise<Unlisten> };
  window: {
    getCurrentWindow(): {
      setSize(width: number, height: number): Promise<unknown>;
      restoreSize(): Promise<unknown>;
      center(): Promise<unknown>;
      onDragDropEvent(handler: (e: ShellEvent<DragDropPayload>) => void): Promise<Unlisten>;
    };
  };
  dialog: { open(options: DialogOptions): Promise<string | string[] | null> };
  shell: { open(target: string): Promise<unknown> };
  os: { type(): string; platform(): string };
  store: { load(path: string, options?: { defaults?: Record<string, unknown> }): Promise<SettingsStore> };
}

function api(): TavlinGlobal | undefined {
  if (typeof window === "undefined") return undefined;
  return (window as unknown as { __TAVLIN__?: TavlinGlobal }).__TAVLIN__;
}

function required(): TavlinGlobal {
  const a = api();
  if (!a) throw "The window shell is not present";
  return a;
}

/** True when the page runs inside the window shell. */
export function inShell(): boolean {
  return api() !== undefined;
}

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return required().core.invoke(cmd, args) as Promise<T>;
}

/** The processor's reply text for one request text. */
export function callBackendText(fdata: string): Promise<unknown> {
  return invoke("call_backend", { fdata });
}

export function takePendingTvl(): Promise<string | null> {
  return invoke<string | null>("take_pending_tvl");
}

export function listen<P = unknown>(event: string, handler: (e: ShellEvent<P>) => void): Promise<Unlisten> {
  return required().event.listen(event, handler as (e: ShellEvent) => void);
}

export function onDragDrop(handler: (e: ShellEvent<DragDropPayload>) => void): Promise<Unlisten> {
  return required().window.getCurrentWindow().onDragDropEvent(handler);
}

export function openDialog(options: DialogOptions): Promise<string | string[] | null> {
  return required().dialog.open(options);
}

export function shellOpen(target: string): Promise<unknown> {
  return required().shell.open(target);
}

/** "linux", "macos", "windows", ... ("" outside the shell). */
export function osType(): string {
  return api()?.os.type() ?? "";
}

export async function setWindowSize(width: number, height: number): Promise<void> {
  const w = required().window.getCurrentWindow();
  await w.setSize(width, height);
  await w.center();
}

/** Back to the window's size and place from before the page first sized it. */
export async function restoreWindowSize(): Promise<void> {
  await required().window.getCurrentWindow().restoreSize();
}

export function loadStore(path: string, defaults?: Record<string, unknown>): Promise<SettingsStore> {
  return required().store.load(path, defaults ? { defaults } : undefined);
}
