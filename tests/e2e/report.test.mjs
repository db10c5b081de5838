// Received inspections in the real window: the report screens of a finished "Sortie" and its
// "Entrée", the PDF saved into Downloads (built once), a draft's disabled PDF button, and a
// deletion that lasts across a restart and later uploads. The uploads are placed in the imports
// folder as the sync server writes them.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { By } from "selenium-webdriver";
import { artifactsDir, startApp } from "../../harness/window.mjs";
import { IMPORT_POLL_TICK_MARK } from "../../harness/pageMarks.mjs";
import { readStoredDocument } from "../../harness/storedRow.mjs";
import { waitFor } from "../../harness/wait.mjs";
import { IDS, placeUpload, reportDocument } from "../../harness/fixtures.mjs";

const home = mkdtempSync(path.join(tmpdir(), "quartela-e2e-report-"));
const uploadFile = placeUpload(home, reportDocument());
const EXIT_PDF = "Quartela-sortie-2025-07-01-5e7a0002.pdf";
let app;

before(async () => {
  app = await startApp({ home });
  await app.driver.manage().setTimeouts({ implicit: 0, script: 120_000 });
});
after(async () => {
  await app?.stop();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
});

const textOf = (selector) => app.driver.executeScript(`return document.querySelector(arguments[0])?.textContent ?? null`, selector);
const textsOf = (selector) =>
  app.driver.executeScript(`return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)`, selector);

async function click(selector, text) {
  const element = await waitFor(
    `${selector} "${text}"`,
    () =>
      app.driver.executeScript(
        `return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1])) ?? null`,
        selector,
        text,
      ),
  );
  await app.driver.executeScript(`arguments[0].scrollIntoView({ block: "center" })`, element);
  await element.click();
}

/** Opens the inspections list, then the row whose text holds every one of `parts`. */
async function openReport(...parts) {
  await click(".sidebar .nav", "Mes états des lieux");
  const row = await waitFor(
    `row ${parts.join(" ")}`,
    () =>
      app.driver.executeScript(
        `return [...document.querySelectorAll(".inspection-open")].find((b) => arguments[0].every((p) => b.textContent.includes(p))) ?? null`,
        parts,
      ),
  );
  await row.click();
  await waitFor("the report", () => textOf(".report-paper h1"));
}

async function toolbar() {
  return app.driver.executeScript(`
    const [pdf, remove] = document.querySelectorAll(".report-toolbar button");
    return { locked: document.querySelector(".locked-label").textContent, pdf: pdf.textContent, title: pdf.title,
             disabled: pdf.disabled, remove: remove.textContent };`);
}

const storedDocument = () => readStoredDocument(home);

const rowsShown = () => textsOf(".inspection-open .inspection-main strong");

/** Records the notices that `action` makes show; gives the first one that starts with `prefix`. */
async function noticeOf(action, prefix) {
  await app.recordNotices();
  await action();
  return app.waitForNotice((notice) => notice.startsWith(prefix));
}

test("the report of a finished, signed Sortie and of its Entrée", async () => {
  await openReport("— sortie", "01/07/2025");
  assert.deepEqual(await toolbar(), {
    locked: "Document clôturé et verrouillé",
    pdf: "Générer le PDF",
    title: "",
    disabled: false,
    remove: " Supprimer",
  });
  assert.equal(await textOf(".report-paper h1"), "État des lieux de sortie");
  assert.equal(
    await textOf(".diff-summary > div"),
    "2 éléments inchangés · 1 modifiés · 0 écarts inventaire · 1 écarts de clés · 3 photos ajoutées",
  );
  assert.deepEqual(await textsOf(".diff-summary > p"), ["• Cuisine — Murs : Très bon → Dégradé · Trous de chevilles"]);
  assert.deepEqual(await textsOf(".plan-dot"), ["1", "2", "3"]);
  assert.deepEqual(await textsOf(".report-floor-plan li"), ["1. Sol · Cuisine", "2. Fenêtre · Chambre", "3. Compteur eau"]);
  // Every image of the report decodes in the web view.
  const images = await app.driver.executeScript(
    `return [...document.querySelectorAll(".report-paper img")].map((i) => i.complete && i.naturalWidth > 0)`,
  );
  assert.ok(images.length >= 7 && images.every(Boolean), JSON.stringify(images));
  // The dot is centred on its point of the drawn plan page (0.3, 0.4).
  const offset = await app.driver.executeScript(`
    const box = document.querySelector(".report-plan-image img").getBoundingClientRect();
    const dot = document.querySelector(".plan-dot").getBoundingClientRect();
    return [dot.left + dot.width / 2 - (box.left + 0.3 * box.width), dot.top + dot.height / 2 - (box.top + 0.4 * box.height)];`);
  assert.ok(offset.every((d) => Math.abs(d) < 1.5), JSON.stringify(offset));
  await app.screenshot("report-exit");
  for (const [selector, name] of [[".report-room", "report-exit-rooms"], [".report-keys", "report-exit-end"]]) {
    await app.driver.executeScript(`document.querySelector(arguments[0]).scrollIntoView()`, selector);
    await app.screenshot(name);
  }

  // The print layer, switched on for the screen (the driver cannot print): only the report
  // paper shows, edge to edge.
  const printed = await app.driver.executeScript(`
    const rules = [...document.styleSheets].flatMap((sheet) => [...sheet.cssRules]);
    const print = rules.filter((rule) => rule instanceof CSSMediaRule && rule.media.mediaText === "print");
    print.forEach((rule) => (rule.media.mediaText = "all"));
    window.scrollTo(0, 0);
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    const shown = {
      topbar: style(".topbar").display, sidebar: style(".sidebar").display, toolbar: style(".report-toolbar").display,
      paperPadding: style(".report-paper").paddingLeft, paperShadow: style(".report-paper").boxShadow,
      paperMaxWidth: style(".report-paper").maxWidth, roomBreak: style(".report-room").breakInside,
      photoBreak: style(".report-photo").breakInside,
    };
    return { rules: print.length, shown };`);
  assert.deepEqual(printed, {
    rules: 1,
    shown: {
      topbar: "none", sidebar: "none", toolbar: "none", paperPadding: "0px", paperShadow: "none",
      paperMaxWidth: "none", roomBreak: "avoid", photoBreak: "avoid",
    },
  });
  await app.screenshot("report-print-layer");
  await app.driver.executeScript(`
    [...document.styleSheets].flatMap((sheet) => [...sheet.cssRules])
      .filter((rule) => rule instanceof CSSMediaRule && rule.media.mediaText === "all")
      .forEach((rule) => (rule.media.mediaText = "print"));`);

  await openReport("— entrée", "15/01/2025");
  assert.equal(await textOf(".report-paper h1"), "État des lieux d’entrée");
  assert.equal(await textOf(".diff-summary"), null);
  assert.deepEqual(await textsOf(".report-facts strong"), ["Alex Durand", "Camille Martin", "15/01/2025", "48 m²"]);
  await app.screenshot("report-entry");
});

test("a draft shows the disabled PDF button with its tooltip", async () => {
  await openReport("— sortie", "01/08/2025");
  assert.deepEqual(await toolbar(), {
    locked: "Consultation sur PC",
    pdf: "PDF après signatures",
    title: "Signez et clôturez le document avant de générer le PDF.",
    disabled: true,
    remove: " Supprimer",
  });
  assert.deepEqual(await textsOf(".unsigned"), ["Non signé avant la clôture du document", "Non signé avant la clôture du document"]);
  const opacity = await app.driver.executeScript(`return getComputedStyle(document.querySelector(".report-toolbar button")).opacity`);
  assert.equal(opacity, "0.45");
});

test("the PDF is built once, saved into Downloads and replaced by the next export", async () => {
  const downloads = app.folders.downloads;
  await openReport("— sortie", "01/07/2025");
  const file = path.join(downloads, EXIT_PDF);
  const saved = await noticeOf(() => click(".report-toolbar button", "Générer le PDF"), "PDF enregistré dans Téléchargements : ");
  assert.equal(saved, "PDF enregistré dans Téléchargements : " + file);
  await waitFor("the stored PDF's label", async () => (await toolbar()).pdf === "Télécharger le PDF enregistré");

  const bytes = readFileSync(file);
  const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [file], { encoding: "utf8" }))[1]);
  assert.ok(pages >= 3, `pages: ${pages}`);
  const rendered = mkdtempSync(path.join(tmpdir(), "quartela-pdf-pages-"));
  try {
    execFileSync("pdftoppm", ["-r", "40", "-png", file, path.join(rendered, "page")]);
    const pngs = readdirSync(rendered);
    assert.equal(pngs.length, pages);
    for (const png of pngs) assert.ok(statSync(path.join(rendered, png)).size > 1000, png);
  } finally {
    rmSync(rendered, { recursive: true, force: true });
  }
  mkdirSync(artifactsDir, { recursive: true });
  execFileSync("pdftoppm", ["-r", "90", "-png", "-f", "1", "-l", "1", "-singlefile", file, path.join(artifactsDir, "report-pdf-page1")]);
  const text = execFileSync("pdftotext", ["-enc", "UTF-8", file, "-"], { encoding: "utf8" });
  for (const expected of ["État des lieux de sortie", "Cuisine — Murs : Très bon -> Dégradé · Trous de chevilles", `1/${pages}`]) {
    assert.ok(text.includes(expected), expected);
  }

  const stored = (await storedDocument()).inspections.find((inspection) => inspection.id === IDS.exit);
  assert.equal(Buffer.from(stored.pdfDataUri.split(",")[1], "base64").compare(bytes), 0);

  // The second export writes the stored PDF again: same bytes, a new file, nothing rebuilt.
  writeFileSync(file, "replaced below");
  await waitFor("the notice's end (5 s)", async () => (await textOf(".toast")) === null);
  await noticeOf(() => click(".report-toolbar button", "Télécharger le PDF enregistré"), "PDF enregistré dans Téléchargements : ");
  await waitFor("the file written again", () => readFileSync(file).length === bytes.length);
  assert.equal(readFileSync(file).compare(bytes), 0);
  const again = (await storedDocument()).inspections.find((inspection) => inspection.id === IDS.exit);
  assert.deepEqual([again.pdfGeneratedAt, again.updatedAt], [stored.pdfGeneratedAt, stored.updatedAt]);
});

test("a Downloads folder that cannot be made shows the failure and keeps the stored PDF", async () => {
  const downloads = app.folders.downloads;
  rmSync(downloads, { recursive: true, force: true });
  writeFileSync(downloads, "a file where the folder should be");
  try {
    await openReport("— sortie", "01/07/2025");
    const notice = await noticeOf(() => click(".report-toolbar button", "Télécharger le PDF enregistré"), "Impossible de récupérer le PDF : ");
    assert.match(notice, /^Impossible de récupérer le PDF : Création du dossier impossible : .+\(os error \d+\)$/);
    const stored = (await storedDocument()).inspections.find((inspection) => inspection.id === IDS.exit);
    assert.ok(stored.pdfDataUri);
  } finally {
    rmSync(downloads, { force: true });
  }
});

test("deleting through the confirm dialog lasts: list, later uploads, restart, upload file", async () => {
  await openReport("— sortie", "01/07/2025");
  // Refused: nothing changes.
  await click(".report-toolbar button", "Supprimer");
  const refused = await app.driver.switchTo().alert();
  assert.equal(await refused.getText(), "Supprimer définitivement cet état des lieux de ce PC ?");
  await refused.dismiss();
  assert.equal(await textOf(".report-paper h1"), "État des lieux de sortie");

  // An upload file the host cannot read makes the deletion fail; the report stays open.
  const broken = path.join(path.dirname(uploadFile), "0-unreadable.json");
  mkdirSync(broken);
  const failure = await noticeOf(async () => {
    await click(".report-toolbar button", "Supprimer");
    await (await app.driver.switchTo().alert()).accept();
  }, "Suppression impossible : ");
  assert.match(failure, /^Suppression impossible : .+\(os error \d+\)$/);
  assert.equal(await textOf(".report-paper h1"), "État des lieux de sortie");
  rmSync(broken, { recursive: true });

  await click(".report-toolbar button", "Supprimer");
  await (await app.driver.switchTo().alert()).accept();
  await waitFor("the inspections list", async () => (await textOf(".page-heading h1")) === "Mes états des lieux");
  const remaining = ["Appartement Gambetta — entrée", "Appartement Gambetta — sortie"];
  await waitFor("two rows", async () => (await rowsShown()).length === 2);
  assert.deepEqual((await rowsShown()).sort(), remaining);
  // Success shows no notice: the failure's, which has no display time, is still the one shown.
  assert.equal(await textOf(".toast"), failure);
  const uploaded = JSON.parse(readFileSync(uploadFile, "utf8"));
  assert.deepEqual(uploaded.data.inspections.map((inspection) => inspection.id).sort(), [IDS.draft, IDS.entry].sort());

  // A later upload that still carries the inspection does not bring it back: the poll has looked
  // at it twice (a fold it made would be drawn before its next tick ends).
  placeUpload(home, reportDocument());
  await app.waitForPollTicks(IMPORT_POLL_TICK_MARK, 2);
  assert.equal((await rowsShown()).length, 2);
  const stored = await storedDocument();
  assert.ok(stored.deletedInspectionIds.includes(IDS.exit));
  assert.ok(!stored.inspections.some((inspection) => inspection.id === IDS.exit));

  await app.stop();
  app = await startApp({ home });
  await click(".sidebar .nav", "Mes états des lieux");
  await waitFor("two rows after the restart", async () => (await rowsShown()).length === 2);
  // The poll's first look at the uploads after the start keeps it out too.
  await app.waitForPollTicks(IMPORT_POLL_TICK_MARK, 2);
  assert.deepEqual((await rowsShown()).sort(), remaining);
  const kept = JSON.parse(readFileSync(uploadFile, "utf8"));
  assert.deepEqual(kept, uploaded);
});
