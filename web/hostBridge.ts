// The page's one way to reach the host: the bridge object that the desktop shell puts on
// `window` before the page's scripts run.

export interface ShellBridge {
  invoke(cmd: string, args?: Record<string, unknown>, options?: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    __QUARTELA__?: ShellBridge;
  }
}

/** True when a window exists and carries the shell's bridge object. */
export function isDesktopHost(): boolean {
  return typeof window !== "undefined" && window.__QUARTELA__ !== undefined;
}

/**
 * Calls a host command (or a "plugin:" command) through the bridge. Resolves with the
 * command's JSON reply, rejects with its error text (a plain string).
 */
export function invokeHost<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
  options?: unknown,
): Promise<T> {
  const bridge = typeof window !== "undefined" ? window.__QUARTELA__ : undefined;
  if (!bridge) return Promise.reject("Command " + cmd + " not found");
  return bridge.invoke(cmd, args, options) as Promise<T>;
}
