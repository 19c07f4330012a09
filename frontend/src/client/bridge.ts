// The desktop shell's script interface: the one file of the interface that
// touches it. The shell injects `window.__QIRO_IPC__` into the page; without
// it (an ordinary browser) every operation here falls back to the browser's
// own facility or reports that there is no shell.
//
//   invoke(command, payload, headers?)  → promise of the command's JSON
//                                         result; rejects with its error text
//   callback(fn) → id, uncallback(id)     the shell delivers an event as
//                                         fn({event, payload})
//   os                                    the operating system's name

export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
}

interface QiroIpc {
  invoke(command: string, payload?: unknown, headers?: Record<string, string>): Promise<unknown>;
  callback(fn: (message: ShellEvent) => void): number;
  uncallback(id: number): void;
  os?: string;
}

interface ShellWindow {
  __QIRO_IPC__?: QiroIpc;
  __QIRO_MSSTORE__?: unknown;
  __QIRO_APPSTORE__?: unknown;
  __QIRO_PAGE_STOPPED__?: unknown;
  webkit?: { messageHandlers?: Record<string, { postMessage(message: unknown): void } | undefined> };
}

const shellWindow = (): ShellWindow | undefined =>
  typeof window === "undefined" ? undefined : (window as unknown as ShellWindow);

function ipc(): QiroIpc {
  const channel = shellWindow()?.__QIRO_IPC__;
  if (!channel) throw new Error("not running inside the desktop shell");
  return channel;
}

/** True when the page runs inside the desktop shell. */
export function hasShell(): boolean {
  return shellWindow()?.__QIRO_IPC__ != null;
}

/** The store-channel flags the shell injects for store installations. */
export function storeFlags(): { msStore: boolean; appStore: boolean } {
  const w = shellWindow();
  return { msStore: w?.__QIRO_MSSTORE__ === true, appStore: w?.__QIRO_APPSTORE__ === true };
}

/**
 * The shell's mark on a page it loaded again after the page's web process
 * ended: "reloaded", or "again" for the second time within a minute; null
 * on an ordinary load.
 */
export function pageStoppedMark(): "reloaded" | "again" | null {
  const mark = shellWindow()?.__QIRO_PAGE_STOPPED__;
  return mark === "reloaded" || mark === "again" ? mark : null;
}

/**
 * Invokes a command with a JSON argument object, or with a raw byte body and
 * request headers. Resolves with the result; rejects with the error string.
 */
export function invoke<T>(command: string, args?: object | Uint8Array, headers?: Record<string, string>): Promise<T> {
  try {
    const channel = ipc();
    const call = headers ? channel.invoke(command, args, headers) : channel.invoke(command, args ?? {});
    return call as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * Listens to a named event from any window. The unlisten function drops the
 * local callback first, then tells the shell.
 */
export async function listen<T>(event: string, handler: (message: ShellEvent<T>) => void): Promise<() => Promise<void>> {
  const channel = ipc();
  const handlerId = channel.callback(handler as (message: ShellEvent) => void);
  let eventId: unknown;
  try {
    eventId = await channel.invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: handlerId });
  } catch (error) {
    channel.uncallback(handlerId);
    throw error;
  }
  return async () => {
    channel.uncallback(handlerId);
    await channel.invoke("plugin:event|unlisten", { event, eventId });
  };
}

/** The operating system the shell reports; throws without a shell or a name. */
export function shellOs(): string {
  const os = ipc().os;
  if (typeof os !== "string") throw new Error("the shell reports no operating system");
  return os;
}

function browserPermission(): NotificationPermission | null {
  try {
    return typeof Notification === "undefined" ? null : Notification.permission;
  } catch {
    return null;
  }
}

/** Whether notifications may be shown; the shell is asked while the web view's permission is undecided. */
export async function isPermissionGranted(): Promise<boolean> {
  const permission = browserPermission();
  if (permission === "default" && hasShell()) {
    return (await invoke<boolean>("plugin:notification|is_permission_granted")) === true;
  }
  return permission === "granted";
}

/** Asks for the permission: "granted", "denied" or "default". */
export async function requestPermission(): Promise<NotificationPermission> {
  if (typeof Notification === "undefined") return "denied";
  return Notification.requestPermission();
}

/** Shows a notification with a title and a body. */
export function showNotification(title: string, body: string): void {
  if (typeof Notification === "undefined") return;
  new Notification(title, { body });
}

async function messageBox(message: string, kind: string, buttons: "OkCancel" | "Ok"): Promise<unknown> {
  return invoke("plugin:dialog|message", { message, title: "Qirō", kind, buttons });
}

/** Asks a yes/no question: true only when the user confirms; a box that cannot be shown answers no. */
export async function confirmBox(message: string): Promise<boolean> {
  try {
    if (hasShell()) return (await messageBox(message, "warning", "OkCancel")) === true;
    return window.confirm(message);
  } catch {
    return false;
  }
}

/** Shows a notice; a failure is ignored. */
export async function alertBox(message: string): Promise<void> {
  try {
    if (hasShell()) await messageBox(message, "info", "Ok");
    else window.alert(message);
  } catch {
    // nothing more to do with a notice that cannot be shown
  }
}

/**
 * Tells a benchmark build of the shell that the interface has painted its
 * first frame; every other shell and a browser have no such handler.
 */
export function announceFirstPaint(): void {
  try {
    shellWindow()?.webkit?.messageHandlers?.qiroFirstPaint?.postMessage(null);
  } catch {
    // a benchmark that is not listening costs nothing
  }
}
