// Closing the window while the dwelling editor's save of a large document is still on its way
// (its text being uploaded in pieces, or the row being written): the program ends only once the
// save has reached the database; a start made meanwhile waits for it and opens a window of its
// own on the saved document.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { cpSync, existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { By, until } from "selenium-webdriver";
import { generateDocument } from "../../harness/fixtures.mjs";
import { databaseFile, readStoredDocument, writeStoredRow } from "../../harness/storedRow.mjs";
import { WAIT_MS, waitFor } from "../../harness/wait.mjs";
import { childProcesses, freePort, makeHome, programEnv, programPath, removeHome, shownTexts, startApp, userFolders, waitForExit } from "../../harness/window.mjs";
import { closeWindowsOf, shownWindowsOf } from "../../harness/windowManager.mjs";

// A user's timing, not a wait for a condition: the close comes while the save is on its way,
// the second start while the first copy is closing.
const CLOSE_AFTER_SAVE_MS = 500;
const START_AFTER_CLOSE_MS = 200;
const EDITED_NAME = "Logement 1 repeint";

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let template;
before(() => {
  template = makeHome();
  writeStoredRow(template, generateDocument({ sizeBytes: 113e6 }));
});
after(() => removeHome(template));

/** Starts the program as a user would (no WebDriver), with an inspector address to attach one later. */
async function startAsUser(home) {
  const target = `127.0.0.1:${await freePort()}`;
  const child = spawn(programPath, [], { env: programEnv(home, { WEBKIT_INSPECTOR_SERVER: target }), stdio: ["ignore", "pipe", "pipe"] });
  const copy = { pid: child.pid, target, output: "", exit: null };
  child.stdout.on("data", (chunk) => (copy.output += chunk));
  child.stderr.on("data", (chunk) => (copy.output += chunk));
  copy.ended = new Promise((resolve) =>
    child.on("exit", (code, signal) => resolve((copy.exit = { code, signal }))),
  );
  return copy;
}

const closeButton = (app) => closeWindowsOf(app.programPid());
const closeThroughWebDriver = (app) => app.driver.close();

// When the user closes: while the save's text is on its way to the host, or while the host
// writes the row (its write-ahead log grows).
const whileUploading = { when: "0.5 s after a dwelling's save began", reached: () => pause(CLOSE_AFTER_SAVE_MS) };
const whileWriting = {
  when: "while the edit is being written",
  reached: (home, logBytes) =>
    waitFor("the row being written", () => statSync(databaseFile(home) + "-wal").size > logBytes, { intervalMs: 5 }),
};

for (const { title, moment, close, startAgain } of [
  { title: "closing with the close button", moment: whileUploading, close: closeButton },
  { title: "closing through WebDriver (the web view's close signal)", moment: whileUploading, close: closeThroughWebDriver },
  { title: "a start 200 ms after closing with the close button", moment: whileUploading, close: closeButton, startAgain: true },
  { title: "a start 200 ms after closing with the close button", moment: whileWriting, close: closeButton, startAgain: true },
]) {
  const outcome = startAgain ? "waits for the closing copy, then opens its own window on the edit" : "keeps the edit";
  test(`${title} ${moment.when} ${outcome}`, async () => {
    const home = makeHome();
    cpSync(template, home, { recursive: true });
    const app = await startApp({ home });
    let second;
    try {
      const dwelling = readStoredDocument(home).properties[0];
      const find = (selector) => app.driver.wait(until.elementLocated(By.css(selector)), WAIT_MS);
      await (await find(`.property-open[aria-label=${JSON.stringify("Modifier " + dwelling.name)}]`)).click();
      const name = await find(".property-editor input[name=name]");
      await name.clear();
      await name.sendKeys(EDITED_NAME);
      const program = app.programPid();
      const logBytes = statSync(databaseFile(home) + "-wal").size;
      await (await find(".property-editor button[type=submit]")).click();
      await moment.reached(home, logBytes);
      await close(app);
      if (startAgain) {
        await pause(START_AFTER_CLOSE_MS);
        second = await startAsUser(home);
      }
      await waitForExit([program]);

      if (second) {
        const shown = await waitFor("the second start's window, or its end", () => second.exit ?? (shownWindowsOf(second.pid) > 0));
        assert.equal(shown, true, `the second start ended without a window: ${JSON.stringify(second.exit)} ${second.output}`);
      }
      const stored = readStoredDocument(home).properties.find((property) => property.id === dwelling.id);
      assert.equal(stored.name, EDITED_NAME, "the save was lost");
      if (second) {
        const again = await startApp({ home, target: second.target });
        try {
          await waitFor("the edited dwelling on the home", () => shownTexts(again.driver, ".property-card .property-info strong"), {
            accept: (names) => names.includes(EDITED_NAME),
          });
        } finally {
          closeWindowsOf(second.pid);
          assert.deepEqual(await second.ended, { code: 0, signal: null }, second.output);
          await again.stop();
        }
      }
    } finally {
      await app.stop();
      if (second && !second.exit) process.kill(second.pid, "SIGKILL");
      removeHome(home);
    }
  });
}

test("closing with the close button while a backup is being written keeps the whole backup in Downloads", async () => {
  const home = makeHome();
  cpSync(template, home, { recursive: true });
  const app = await startApp({ home });
  const unfinished = path.join(userFolders(home).appData, "unfinished-downloads");
  let network;
  try {
    const button = async (text) =>
      app.driver.wait(until.elementLocated(By.xpath(`//button[contains(normalize-space(.), '${text}')]`)), WAIT_MS);
    await (await button("Paramètres")).click();
    const program = app.programPid();
    await (await button("Exporter les données")).click();
    // The backup's first bytes are written: its writer is held there while the window closes.
    await waitFor("the backup being written", () => readdirSync(unfinished).some((name) => statSync(path.join(unfinished, name)).size > 0), {
      timeoutMs: 120_000,
      intervalMs: 1,
    });
    network = childProcesses(program).find((child) => child.name.startsWith("WebKitNetwork"));
    process.kill(network.pid, "SIGSTOP");
    closeWindowsOf(program);
    await waitFor("the window gone from the screen", () => shownWindowsOf(program) === 0);
    process.kill(network.pid, "SIGCONT");
    await waitForExit([program]);

    const downloads = existsSync(userFolders(home).downloads) ? readdirSync(userFolders(home).downloads) : [];
    assert.equal(downloads.length, 1, `Downloads holds ${JSON.stringify(downloads)}`);
    const backup = JSON.parse(readFileSync(path.join(userFolders(home).downloads, downloads[0]), "utf8"));
    assert.deepEqual(backup.data, readStoredDocument(home));
  } finally {
    try {
      if (network) process.kill(network.pid, "SIGCONT");
    } catch {
      // ended with the program
    }
    await app.stop();
    removeHome(home);
  }
});

test("closing with the close button while a confirm dialog is shown ends the program, the dwelling kept", async () => {
  const home = makeHome();
  writeStoredRow(home, generateDocument({ sizeBytes: 200_000, properties: 1 }));
  const app = await startApp({ home });
  try {
    const dwelling = readStoredDocument(home).properties[0];
    const find = (selector) => app.driver.wait(until.elementLocated(By.css(selector)), WAIT_MS);
    await (await find(`.property-open[aria-label=${JSON.stringify("Modifier " + dwelling.name)}]`)).click();
    // The editor's code may still be arriving: its dialog is scrolled once it is drawn.
    await app.driver.executeScript("arguments[0].scrollTop = arguments[0].scrollHeight;", await find(".property-editor"));
    await (await app.driver.wait(until.elementLocated(By.xpath("//button[contains(normalize-space(.), 'Supprimer le bien')]")), WAIT_MS)).click();
    await app.driver.wait(until.alertIsPresent(), WAIT_MS);
    const program = app.programPid();
    closeWindowsOf(program);
    // The dialog is answered "no" by the close: the program ends long before its limit for
    // calls in flight, which a page held by its dialog would otherwise run into.
    await waitForExit([program]);
    assert.deepEqual(readStoredDocument(home).properties.map((property) => property.id), [dwelling.id]);
  } finally {
    await app.stop();
    removeHome(home);
  }
});
