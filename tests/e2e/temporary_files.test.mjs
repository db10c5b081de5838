// What writes cut short by a kill leave behind, in the real window: the temporary file of a
// phone upload in the imports folder, of a PDF report and of a backup copied in Downloads, and a
// backup download still being written in the data folder are gone after a start; every other file stays, and the page
// folds the real uploads. A kill of the program while a backup is written never leaves a
// truncated backup in Downloads.
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { randomUUID } from "node:crypto";
import { test } from "node:test";
import { By, until } from "selenium-webdriver";
import { childProcesses, makeHome, removeHome, shownTexts, startApp, userFolders } from "../../harness/window.mjs";
import { generateDocument, placeUpload } from "../../harness/fixtures.mjs";
import { writeStoredRow } from "../../harness/storedRow.mjs";
import { WAIT_MS, waitFor } from "../../harness/wait.mjs";

/** A phone's document whose inspections name `tenant`. */
function phoneDocument(tenant) {
  const document = generateDocument({ sizeBytes: 30_000, properties: 1, photoBytes: 2_000 });
  document.inspections.forEach((inspection) => (inspection.tenant = tenant));
  return document;
}

/** Writes each `name: content` of `files` into `folder` (made when missing). */
function writeFiles(folder, files) {
  mkdirSync(folder, { recursive: true });
  for (const [name, content] of Object.entries(files)) writeFileSync(path.join(folder, name), content);
}

/** The names in `folder`, sorted; null when the folder is missing. */
function namesIn(folder) {
  try {
    return readdirSync(folder).sort();
  } catch {
    return null;
  }
}

/** Asserts that `folder` holds exactly `files` (name: content). */
function assertHolds(folder, files) {
  assert.deepEqual(namesIn(folder), Object.keys(files).sort());
  for (const [name, content] of Object.entries(files)) assert.equal(readFileSync(path.join(folder, name), "utf8"), content, name);
}

test("the temporary files of writes cut short are gone after a start; other files stay and the uploads are folded", async () => {
  const home = makeHome();
  const folders = userFolders(home);
  const imports = path.join(folders.appData, "imports");
  const unfinished = path.join(folders.appData, "unfinished-downloads");
  try {
    const received = phoneDocument("Locataire reçu");
    const upload = path.basename(placeUpload(home, received, { deviceId: "e2e-phone" }));
    // An upload cut short: the beginning of its text, under the temporary name it was written to.
    const cut = JSON.stringify({ data: phoneDocument("Envoi interrompu"), exportedAt: new Date().toISOString() });
    const keptInImports = { "notes.txt": "à garder", ".notes.txt.0123456789ab.tmp": "un autre fichier" };
    writeFiles(imports, { ...keptInImports, [`.${randomUUID()}-e2e-phone.json.a0b1c2d3e4f5.tmp`]: cut.slice(0, cut.length / 2) });
    const keptInDownloads = {
      "EDL_Dupont_2025-01-15.pdf": "%PDF-1.7 complet",
      "sauvegarde-edl-2025-01-15.json": '{"schema":1}',
      ".lettre.odt.0123456789ab.tmp": "un autre programme",
    };
    writeFiles(folders.downloads, {
      ...keptInDownloads,
      ".EDL_Martin_2025-01-16.pdf.0123456789ab.tmp": "%PDF-1.7 coup",
      ".sauvegarde-edl-2025-01-16.json.a0b1c2d3e4f5.tmp": '{\n  "schema": 1,\n  "expor',
    });
    writeFiles(unfinished, { "5e0c1a2b3c4d5e6f": '{\n  "schema": 1,\n  "exportedAt": "2025-' });
    const uploadText = readFileSync(path.join(imports, upload), "utf8");

    const app = await startApp({ home });
    try {
      assertHolds(imports, { ...keptInImports, [upload]: uploadText });
      assertHolds(folders.downloads, keptInDownloads);
      assert.equal(namesIn(unfinished), null);

      await (await app.driver.wait(until.elementLocated(By.xpath("//button[contains(normalize-space(.), 'Mes états des lieux')]")), WAIT_MS)).click();
      const rows = await waitFor(
        "the received inspections listed",
        () => shownTexts(app.driver, ".inspection-row"),
        { accept: (texts) => texts.length === received.inspections.length },
      );
      assert.ok(rows.every((text) => text.includes("Locataire reçu")), rows.join("\n"));
    } finally {
      await app.stop();
    }
  } finally {
    removeHome(home);
  }
});

/** The files of `folders` with their sizes, as "folder/name" → bytes. */
function sizesIn(...folders) {
  const sizes = {};
  for (const folder of folders) {
    for (const name of namesIn(folder) ?? []) {
      try {
        sizes[path.join(folder, name)] = statSync(path.join(folder, name)).size;
      } catch {
        // moved meanwhile
      }
    }
  }
  return sizes;
}

test("a kill while a backup is written leaves no truncated backup in Downloads, nor anything of it after the next start", async () => {
  const home = makeHome();
  const folders = userFolders(home);
  const unfinished = path.join(folders.appData, "unfinished-downloads");
  try {
    writeStoredRow(home, generateDocument({ sizeBytes: 100_000_000, properties: 1, photoBytes: 1_000_000 }));
    const app = await startApp({ home });
    try {
      const button = (text) => app.driver.wait(until.elementLocated(By.xpath(`//button[contains(normalize-space(.), '${text}')]`)), WAIT_MS);
      await (await button("Paramètres")).click();
      const program = app.programPid();
      const web = childProcesses(program);
      const network = web.find((child) => child.name.startsWith("WebKitNetwork"));
      await (await button("Exporter les données")).click();
      // The first bytes of the backup written: the writer is stopped there, then the whole
      // program is killed.
      await waitFor("the backup being written", () => Object.values(sizesIn(folders.downloads, unfinished)).some((size) => size > 0), {
        timeoutMs: 120_000,
        intervalMs: 1,
      });
      process.kill(network.pid, "SIGSTOP");
      for (const pid of [program, ...web.map((child) => child.pid)]) process.kill(pid, "SIGKILL");
    } finally {
      await app.stop();
    }
    for (const name of namesIn(folders.downloads) ?? []) {
      assert.equal(JSON.parse(readFileSync(path.join(folders.downloads, name), "utf8")).schema, 1, `${name} is a whole backup`);
    }

    const again = await startApp({ home });
    try {
      assert.equal(namesIn(unfinished), null);
    } finally {
      await again.stop();
    }
  } finally {
    removeHome(home);
  }
});
