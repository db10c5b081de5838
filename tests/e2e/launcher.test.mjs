// The executable loads the program from the library beside it: without that library the start
// fails with the start-up failure message and status 101.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { programPath } from "../../harness/window.mjs";

test("a program whose library is missing reports the start-up failure with status 101", () => {
  const folder = mkdtempSync(path.join(tmpdir(), "quartela-launch-"));
  try {
    const lonely = path.join(folder, "quartela");
    copyFileSync(programPath, lonely);
    const run = spawnSync(lonely, [], { env: { ...process.env, HOME: folder, XDG_DATA_HOME: folder }, encoding: "utf8" });
    assert.equal(run.status, 101);
    assert.match(run.stderr, /^Erreur au démarrage de l'application Quartela: .*libquartela_program\.so/);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
