// The page's web process ending under the running window (a crash, a kill, memory running out):
// the page is loaded again and shows the stored dwellings, a statement of the dead page still
// running does no harm, a later start hands over to the window; after three ends within a minute
// the window says so in words, and still closes.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { generateDocument } from "../../harness/fixtures.mjs";
import { readText, screenshotWindow } from "../../harness/screen.mjs";
import { readStoredRow, writeStoredRow, DATABASE_NAME } from "../../harness/storedRow.mjs";
import { waitFor } from "../../harness/wait.mjs";
import {
  isRunning,
  killWebProcess,
  makeHome,
  removeHome,
  shownTexts,
  startApp,
  startSecondCopy,
  webProcesses,
} from "../../harness/window.mjs";

const CARDS = ".property-grid .property-card";
const STOPPED_TEXT = /s.est arrêtée trois fois en une minute/;

/** The CPU time the process `pid` has used, in clock ticks. */
function cpuTicks(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const [utime, stime] = stat.slice(stat.lastIndexOf(")") + 2).split(" ").slice(11, 13).map(Number);
  return utime + stime;
}

/** Ends the program (`pid`) of `app` when its window could not be closed, so that the run goes on. */
async function endProgram(app, pid) {
  if (isRunning(pid)) process.kill(pid, "SIGKILL");
  await app.stop();
}

const cardTexts = (app) => waitFor("the stored dwellings drawn", () => shownTexts(app.driver, CARDS), { accept: (texts) => texts?.length === 3 });

describe("one end of the web process", () => {
  let home;
  let app;
  let pid;
  before(async () => {
    home = makeHome();
    const stored = generateDocument({ sizeBytes: 20_000, properties: 3, photoBytes: 2_000 });
    stored.inspections = [];
    writeStoredRow(home, stored);
    app = await startApp({ home });
    pid = app.programPid();
  });
  after(async () => {
    // The page's process ended for good on a program that does not replace it.
    if (app) await app.stop().catch(() => endProgram(app, pid));
    removeHome(home);
  });

  test("a killed web process is replaced: the home shows the stored dwellings again, row 1 unchanged", async () => {
    const cardsBefore = await cardTexts(app);
    const rowBefore = readStoredRow(home);

    // The page has a long statement running in the SQL plugin when its process dies; its answer,
    // above the size sent in pieces, arrives for a page that is gone.
    await app.inPage(
      `const [db, done] = arguments;
       const invoke = window.__QUARTELA__.invoke;
       invoke("plugin:sql|load", { db }).then(() => {
         invoke("plugin:sql|select", { db, values: [], query:
           "WITH RECURSIVE c(x) AS (VALUES(1) UNION ALL SELECT x + 1 FROM c WHERE x < 40000000) " +
           "SELECT (SELECT max(x) FROM c) AS n, printf('%.*c', 20000000, 'a') AS text" });
         done();
       });`,
      DATABASE_NAME,
    );
    const ticks = cpuTicks(pid);
    await waitFor("the statement running (the program busy for half a second)", () => cpuTicks(pid) - ticks >= 50);
    await killWebProcess(pid);

    await app.reattach();
    await app.waitForLoad();
    assert.deepEqual(await cardTexts(app), cardsBefore);
    assert.equal(readStoredRow(home), rowBefore);
    // The new page's commands are answered.
    assert.deepEqual(await app.invoke("import_revision"), { ok: true, value: "" });
    await app.screenshot("web-process-home-again");
  });

  test("a later start hands over to the window whose page came back", async () => {
    // Without a window manager, X gives the keyboard to the window under the pointer (the middle
    // of the screen): moving the window away takes the focus from the page.
    const hasFocus = () => app.inPage("arguments[arguments.length - 1](document.hasFocus());");
    await app.driver.manage().window().setRect({ x: 1000, y: 700 });
    assert.equal(await hasFocus(), false, "the page still has the focus after the move");

    const second = await startSecondCopy(home);
    assert.deepEqual({ code: second.code, signal: second.signal, output: second.output }, { code: 0, signal: null, output: "" });
    assert.equal(await hasFocus(), true, "the window was not brought to the front");
    assert.equal((await cardTexts(app)).length, 3);
  });
});

test("three ends within a minute: the window says so in words, the program runs on and its window closes", async () => {
  const stopping = await startApp();
  const program = stopping.programPid();
  try {
    // Each time once the page has loaded again, as when the page's own work makes it crash.
    await killWebProcess(program);
    for (let end = 2; end <= 3; end++) {
      await stopping.reattach();
      await stopping.waitForLoad();
      await killWebProcess(program);
    }

    // A label in the page's place: WebDriver cannot see it, the screen can (this is the only
    // window titled so: the one of the tests above is closed).
    const shown = await waitFor(
      "the text in the window",
      () => readText(screenshotWindow("Quartela", "web-process-stopped")),
      { accept: (text) => STOPPED_TEXT.test(text) },
    );
    assert.match(shown, /vos données enregistrées sont conservées/);
    assert.ok(isRunning(program), "the program ended");
    assert.deepEqual(webProcesses(program), [], "a web process was started again");
    await stopping.reattach();
  } catch (error) {
    await endProgram(stopping, program);
    throw error;
  }
  // Closes the window: fails when the program does not end.
  await stopping.stop();
});
