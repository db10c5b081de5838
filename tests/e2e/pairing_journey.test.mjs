// The whole journey with a phone in the real window: a prepared dwelling, the pairing dialog
// opened from the top bar, the phone simulator reading the QR code off a screenshot,
// bootstrapping and uploading a signed entry and exit of that dwelling; the inspections then
// reach the list, the exit's report compares it with the entry and its PDF lands in Downloads;
// a second pairing shows a new code. Screenshots of each step go to tests/e2e/artifacts/.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { randomUUID } from "node:crypto";
import { By } from "selenium-webdriver";
import { artifactsDir, startApp } from "../../harness/window.mjs";
import { bootstrap, makeEnvelope, parsePairingLink, readPairingLinkFromImage, upload } from "../../harness/phone_simulator.mjs";
import { visitDwelling } from "../../harness/fixtures.mjs";
import {
  openPairingDialog,
  pairingDialogState,
  prepareDocument,
  recordDialogStates,
  recordedDialogStates,
  samplePlanJpeg,
} from "../../harness/pairing_steps.mjs";
import { waitFor } from "../../harness/wait.mjs";

// Switch on once the property editor is merged: the dwelling is then prepared through it.
const EDITOR_LANDED = true;
// Switch on once the report screen and its PDF are merged.
const REPORT_SCREEN_LANDED = true;

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

/** A dwelling with three rooms and a floor plan, written into the store. */
async function prepareThroughStore(name) {
  const plan = await samplePlanJpeg(app);
  await prepareDocument(app, {
    properties: [
      {
        id: randomUUID(),
        name,
        address: "12 avenue Foch, 69006 Lyon",
        type: "Appartement",
        surface: "64",
        rooms: [
          { id: randomUUID(), name: "Entrée", items: ["Murs", "Sol", "Plafond", "Porte"] },
          { id: randomUUID(), name: "Séjour", items: ["Murs", "Sol", "Plafond", "Fenêtres", "Radiateur"] },
          { id: randomUUID(), name: "Cuisine", items: ["Murs", "Sol", "Évier", "Plaques"] },
        ],
        createdAt: new Date().toISOString(),
        planDataUrl: plan,
        planPages: [plan],
      },
    ],
    inspections: [],
  });
}

/** A new dwelling typed into the property editor, with its default rooms and an image plan. */
async function prepareThroughEditor(name) {
  const { driver } = app;
  const plan = await samplePlanJpeg(app);
  const planFile = path.join(app.home, "plan-foch.jpg");
  writeFileSync(planFile, Buffer.from(plan.slice(plan.indexOf(",") + 1), "base64"));
  await driver.findElement(By.css(".welcome .button.primary")).click();
  const form = await driver.findElement(By.css("form.modal.property-editor"));
  await form.findElement(By.css("input[name='name']")).sendKeys(name);
  await form.findElement(By.css("input[name='address']")).sendKeys("12 avenue Foch, 69006 Lyon");
  await form.findElement(By.css("input[name='surface']")).sendKeys("64");
  await form.findElement(By.css(".plan-editor input[type='file']")).sendKeys(planFile);
  await waitFor("the plan's preview", () => driver.executeScript("return document.querySelectorAll('.plan-page-previews img').length"), {
    accept: (count) => count === 1,
  });
  await app.screenshot("pairing-journey-00-editor");
  await form.findElement(By.css("button.button.primary.full")).click();
  await waitFor("the new dwelling's card", () => driver.executeScript("return [...document.querySelectorAll('.property-card strong')].map((e) => e.textContent)"), {
    accept: (names) => names.includes(name),
  });
}

test("a phone pairs through the dialog and its inspections reach the list, the report and the PDF", async (t) => {
  if (!process.env.QUARTELA_E2E_ADDRESS) {
    t.skip("needs the end-to-end network namespace: the server listens on the default-route address");
    return;
  }
  const { driver } = app;
  const dwellingName = "Appartement Foch";
  if (EDITOR_LANDED) await prepareThroughEditor(dwellingName);
  else await prepareThroughStore(dwellingName);
  await app.screenshot("pairing-journey-01-home");

  // The dialog, opened from the top bar, waits with its code.
  await driver.findElement(By.css(".topbar .sync-header-button")).click();
  const waiting = await openPairingDialog(app);
  assert.equal(waiting.heading, "Synchroniser le téléphone");
  assert.equal(waiting.eyebrow, "TRANSFERT LOCAL");
  assert.equal(waiting.qrBoxClass, "qr-box");
  assert.equal(waiting.caption, "Code temporaire · change à chaque lancement PC");
  assert.equal(waiting.address, `${process.env.QUARTELA_E2E_ADDRESS}:38651`);
  assert.deepEqual(waiting.qrSize, [174, 174]);
  const shot = await app.screenshot("pairing-journey-02-dialog");

  // The phone reads the code off the screen.
  const link = await readPairingLinkFromImage(shot);
  const target = parsePairingLink(link);
  assert.deepEqual(target, { host: process.env.QUARTELA_E2E_ADDRESS, port: 38651, code: waiting.code });

  // "Copier" puts the bare address on the clipboard, which the page's secure scheme opens to it.
  assert.equal(await driver.executeScript("return window.isSecureContext"), true);
  await driver.findElement(By.css(".pair-url button")).click();
  assert.equal(await driver.findElement(By.css(".pair-url button")).getText(), "Copié");
  const clipboard = await app.inPage(
    "const done = arguments[0]; navigator.clipboard.readText().then(done, (error) => done('refused: ' + error));",
  );
  assert.equal(clipboard, process.env.QUARTELA_E2E_ADDRESS);

  // Bootstrap: the phone gets the prepared dwelling; the dialog shows the connection.
  const fetched = await bootstrap(target);
  assert.deepEqual(
    fetched.data.properties.map((property) => [property.name, property.planPages.length]),
    [[dwellingName, 1]],
  );
  const dwelling = fetched.data.properties[0];
  const transferring = await waitFor("the dialog showing the transfer", () => pairingDialogState(app), {
    accept: (state) => state.qrBoxClass === "qr-box qr-box-transferring",
  });
  assert.equal(transferring.overlay, "Connexion détectée · transfert en cours");
  assert.equal(transferring.caption, "Gardez le PC allumé pendant le transfert.");
  assert.equal(transferring.animation, true);
  await app.screenshot("pairing-journey-03-transferring");

  // The visit comes back: an entry and an exit of the dwelling, signed, with photos on the plan.
  const phoneDocument = visitDwelling(fetched.data, dwelling.id, { photos: 6, photoBytes: 30_000 });
  const [exit, entry] = phoneDocument.inspections;
  const envelope = makeEnvelope({ code: target.code, deviceId: randomUUID(), document: phoneDocument });
  await recordDialogStates(app);
  const sent = await upload(target, envelope);
  assert.equal(sent.status, 200);
  // The dialog shows the transfer received and closes 1.1 s later, unless the App's poll folds
  // the upload in first: the dialog then starts again with the new document and the host's new
  // code (when the fold even comes before the dialog's next tick, "received" is never shown).
  const restarted = (state) => state.open && state.code !== waiting.code && state.qrBoxClass === "qr-box";
  // The received state lasts 1.1 s: it is read from the record of what the dialog showed.
  const ended = await waitFor("the dialog closed or restarted", () => pairingDialogState(app), {
    accept: (state) => !state.open || restarted(state),
  });
  const received = (await recordedDialogStates(app)).find((state) => state.qrBoxClass === "qr-box qr-box-complete");
  if (received) {
    assert.equal(received.overlay, "Transfert reçu");
    assert.equal(received.caption, "Code temporaire · change à chaque lancement PC");
  } else {
    assert.ok(ended.open, "the dialog closed without showing the transfer received");
    t.diagnostic("the fold came before the dialog's tick: no received state to see");
  }
  t.diagnostic(ended.open ? "the fold came first: the dialog shows the new code" : "the dialog closed by itself");
  if (ended.open) {
    await app.screenshot("pairing-journey-05-restarted");
    await driver.findElement(By.css(".pair-modal .modal-close")).click();
  }

  // Both inspections reach the list.
  await driver.findElement(By.xpath("//aside[contains(@class,'sidebar')]//button[contains(., 'Mes états des lieux')]")).click();
  const rows = await waitFor(
    "both inspections in the list",
    () => driver.executeScript("return [...document.querySelectorAll('.inspection-row .inspection-main strong')].map((e) => e.textContent)"),
    { accept: (texts) => texts.length === 2 },
  );
  assert.deepEqual(rows.sort(), [`${dwellingName} — entrée`, `${dwellingName} — sortie`]);
  await app.screenshot("pairing-journey-06-list");
  const stored = await app.invoke("read_imports");
  assert.equal(stored.value.length, 1);

  if (REPORT_SCREEN_LANDED) {
    // The exit's report compares it with the entry.
    await driver.findElement(By.xpath("//button[contains(@class,'inspection-open')][contains(., 'sortie')]")).click();
    const summary = await waitFor("the comparison summary", () =>
      driver.executeScript("const e = document.querySelector('.diff-summary'); return e && e.textContent;"),
    );
    const changed = exit.observations.filter((observation, k) => observation.condition !== entry.observations[k].condition);
    assert.match(summary, new RegExp(`^Résumé de la comparaison\\d+ éléments inchangés · ${changed.length} modifiés · `));
    const entryPrints = await driver.executeScript("return document.querySelectorAll('.entry-print').length");
    assert.equal(entryPrints, exit.observations.length);
    await driver.executeScript("document.querySelector('.diff-summary').scrollIntoView({ block: 'center' })");
    await app.screenshot("pairing-journey-07-report");

    // Its PDF lands in Downloads.
    const pdfButton = await driver.findElement(By.xpath("//div[contains(@class,'report-toolbar')]//button[contains(., 'Générer le PDF')]"));
    await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", pdfButton);
    await pdfButton.click();
    const pdfName = `Quartela-sortie-${exit.date}-${exit.id.slice(0, 8)}.pdf`;
    const pdfPath = path.join(app.folders.downloads, pdfName);
    await waitFor("the PDF in Downloads", () => existsSync(pdfPath) && readFileSync(pdfPath).subarray(0, 5).toString() === "%PDF-");
    execFileSync("pdftoppm", ["-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdfPath, path.join(artifactsDir, "pairing-journey-08-pdf")]);
    assert.deepEqual(readdirSync(app.folders.downloads), [pdfName]);
    await app.screenshot("pairing-journey-08-pdf-notice");
  }

  // A second pairing shows a new code.
  await driver.findElement(By.css(".topbar .sync-header-button")).click();
  const again = await openPairingDialog(app);
  assert.notEqual(again.code, waiting.code);
  const secondShot = await app.screenshot("pairing-journey-09-second-pairing");
  assert.equal(parsePairingLink(await readPairingLinkFromImage(secondShot)).code, again.code);
});
