// What a window manager does for a user, for the journeys run on Xvfb without one: closing a
// program's window as the title bar's close button does (GTK's delete-event), and seeing whether
// a program shows a window. Through window_manager.py (Debian's python3-xlib).
import { execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

const script = path.join(path.dirname(fileURLToPath(import.meta.url)), "window_manager.py");
// Debian's interpreter, which has python3-xlib, whatever python3 comes first in PATH.
const run = (command, pid) => execFileSync("/usr/bin/python3", [script, command, String(pid)], { encoding: "utf8" });

/** Asks the windows of process `pid` to close, as their close button would; throws when it has none. */
export function closeWindowsOf(pid) {
  run("close", pid);
}

/** How many windows process `pid` shows on the screen. */
export function shownWindowsOf(pid) {
  return Number(run("shown", pid));
}
