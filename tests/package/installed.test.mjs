// The installed program (QUARTELA_BIN = <prefix>/bin/quartela, run by tests/package/run.sh):
// it loads its library from the prefix, draws the home in its window, and the window's class
// is the one its desktop entry names, so the desktop ties the window to the menu entry.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, realpathSync } from "node:fs";
import path from "node:path";
import { programPath, startApp } from "../../harness/window.mjs";
import { waitFor } from "../../harness/wait.mjs";

const prefix = path.dirname(path.dirname(realpathSync(programPath)));

function desktopEntryKey(key) {
  const folder = path.join(prefix, "share/applications");
  const [entry] = readdirSync(folder);
  const line = readFileSync(path.join(folder, entry), "utf8").split("\n").find((l) => l.startsWith(key + "="));
  return line?.slice(key.length + 1);
}

function mappedProgramLibraries(pid) {
  const lines = readFileSync(`/proc/${pid}/maps`, "utf8").split("\n");
  return [...new Set(lines.filter((l) => l.endsWith("/libquartela_program.so")).map((l) => l.slice(l.indexOf("/"))))];
}

test("the installed program runs its library from the prefix, draws the home, and carries its entry's window class", async () => {
  const app = await startApp();
  try {
    assert.deepEqual(mappedProgramLibraries(app.programPid()), [path.join(prefix, "libexec/quartela/libquartela_program.so")]);
    await waitFor("the home drawn", async () => (await app.driver.findElements({ css: ".hero h2" })).length === 1);
    const [active] = await app.driver.findElements({ css: ".nav.active" });
    assert.equal(await active.getText(), "Accueil");
    await app.screenshot("package-installed-home");

    const wmClass = execFileSync("xprop", ["-name", "Quartela", "WM_CLASS"], { encoding: "utf8" });
    const [instance, windowClass] = [...wmClass.matchAll(/"([^"]*)"/g)].map((match) => match[1]);
    const expected = desktopEntryKey("StartupWMClass");
    assert.ok(expected, "the desktop entry names a window class");
    assert.deepEqual([instance, windowClass], [expected, expected]);
  } finally {
    await app.stop();
  }
});
