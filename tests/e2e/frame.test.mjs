// The frame of the page in the real window: the four screens, the stored document after a
// restart, uploads picked up by the revision poll, the furnished option, the backup download,
// and a failed load that must never overwrite the stored row.
import assert from "node:assert/strict";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { randomUUID } from "node:crypto";
import { test } from "node:test";
import { By, until } from "selenium-webdriver";
import { makeHome, removeHome, shownTexts, startApp } from "../../harness/window.mjs";
import { generateDocument, placeUpload } from "../../harness/fixtures.mjs";
import { IMPORT_POLL_TICK_MARK, LOAD_MARKS } from "../../harness/pageMarks.mjs";
import { readStoredRow as storedRow, writeStoredRow } from "../../harness/storedRow.mjs";
import { WAIT_MS, waitFor } from "../../harness/wait.mjs";

async function textOf(app, selector) {
  const element = await app.driver.wait(until.elementLocated(By.css(selector)), WAIT_MS);
  return element.getText();
}

const texts = (app, selector) => shownTexts(app.driver, selector);

async function click(app, selector) {
  const element = await app.driver.wait(until.elementLocated(By.css(selector)), WAIT_MS);
  await element.click();
}

async function clickText(app, selector, text) {
  const element = await app.driver.wait(
    until.elementLocated(By.xpath(`//${selector}[contains(normalize-space(.), ${JSON.stringify(text)})]`)),
    WAIT_MS,
  );
  await element.click();
}

const writeUpload = (home, document) => placeUpload(home, document, { deviceId: "e2e-phone" });

/** A phone's document with a finished inspection (no tenant) followed by a draft. */
function phoneDocument() {
  const document = generateDocument({ sizeBytes: 60_000, properties: 2, photoBytes: 8_000 });
  const [first] = document.inspections;
  document.inspections = [
    { ...first, status: "Terminé", tenant: "" },
    { ...structuredClone(first), id: randomUUID(), status: "Brouillon" },
  ];
  return document;
}

test("first start shows the home with the hero; each screen drawn at the window's size", async () => {
  const app = await startApp();
  try {
    assert.equal(await textOf(app, ".empty-card strong"), "Votre premier bien vous attend");
    assert.equal(await textOf(app, ".hero h2"), "Préparez le bien.\nVisitez sur mobile.");
    assert.equal(await textOf(app, ".nav.active"), "Accueil");
    const size = await app.driver.executeScript("return [window.innerWidth, window.innerHeight]");
    assert.deepEqual(size, [1180, 820]);
    await app.screenshot("frame-home-empty");
    await clickText(app, "button", "Mes biens");
    assert.equal(await textOf(app, ".page-heading p"), "0 logement enregistré localement");
    await app.screenshot("frame-properties-empty");
    await clickText(app, "button", "Mes états des lieux");
    assert.equal(await textOf(app, ".empty-card strong"), "Les états des lieux apparaîtront ici");
    await click(app, ".brand");
    assert.equal(await textOf(app, ".nav.active"), "Accueil");
  } finally {
    await app.stop();
  }
});

test("a stored document and its uploads show after a restart (a broken upload file aside); an upload arriving later shows within a poll", async () => {
  const home = makeHome();
  const first = await startApp({ home });
  const { folders } = first;
  await textOf(first, ".hero");
  await first.stop();
  const stored = generateDocument({ sizeBytes: 20_000, properties: 4, photoBytes: 2_000 });
  stored.inspections = [];
  writeStoredRow(home, stored);
  writeUpload(home, phoneDocument());
  writeFileSync(path.join(folders.appData, "imports", "broken-upload.json"), "{ not json");

  const app = await startApp({ home });
  try {
    await waitFor("three cards on the home", async () => (await texts(app, ".property-grid .property-card")).length === 3);
    assert.equal((await app.driver.findElements(By.css(".hero"))).length, 0);
    await clickText(app, "button", "Mes états des lieux");
    await waitFor("inspections listed", async () => (await texts(app, ".inspection-row")).length > 0);
    // The finished inspection is marked as protected, the draft as a draft.
    const badges = (await texts(app, ".inspection-row .status")).map((text) => text.trim());
    assert.deepEqual(badges.slice(0, 2), ["Finalisé · protégé", "Brouillon"]);
    assert.match(await textOf(app, ".inspection-main small"), /^Locataire à renseigner · \d\d\/\d\d\/\d{4}$/);
    await app.screenshot("frame-inspections");
    const before = (await texts(app, ".inspection-row")).length;

    const later = phoneDocument();
    later.inspections.forEach((inspection) => (inspection.tenant = "Arrivée pendant la session"));
    writeUpload(home, later);
    // The next tick of the revision poll folds it in; the list shows it without a restart.
    await app.waitForPollTicks(IMPORT_POLL_TICK_MARK);
    await waitFor("the new upload listed", async () => (await texts(app, ".inspection-row")).length > before);
    await waitFor("the fold saved", () => storedRow(home).includes("Arrivée pendant la session"));

    await clickText(app, "button", "Mes biens");
    assert.equal((await texts(app, ".property-grid .property-card")).length, JSON.parse(storedRow(home)).properties.length);
    await app.screenshot("frame-properties");
    await click(app, ".brand");
    await app.screenshot("frame-home");

    // Between 820 and 920 px wide: the narrower menu and two columns of cards, nothing of the phone's layout.
    await app.driver.manage().window().setRect({ width: 900, height: 820 });
    await waitFor("resized", async () => (await app.driver.executeScript("return window.innerWidth")) === 900);
    const layout = await app.driver.executeScript(`
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      return {
        sidebar: style(".sidebar").width,
        columns: style(".property-grid").gridTemplateColumns.split(" ").length,
        pillShown: style(".local-pill").display !== "none",
      };`);
    assert.deepEqual(layout, { sidebar: "195px", columns: 2, pillShown: true });
    await app.screenshot("frame-home-900");
  } finally {
    await app.stop();
    removeHome(home);
  }
});

test("the furnished option flips, is saved and says so; the backup lands twice in Downloads", async () => {
  const app = await startApp();
  try {
    await clickText(app, "button", "Paramètres");
    // The notice follows the save. The first notice's timer may empty the line while the second
    // shows: the notices are recorded as they show.
    const furnished = () => JSON.parse(storedRow(app.home)).furnishedInventoryEnabled;
    await app.recordNotices();
    await clickText(app, "button", "Activer le module");
    await app.waitForNotice("Module Inventaire meublé activé.");
    assert.equal(furnished(), true);
    await app.screenshot("frame-settings");
    await app.recordNotices();
    await clickText(app, "button", "Désactiver");
    await app.waitForNotice("Module Inventaire meublé désactivé.");
    assert.equal(furnished(), false);

    await clickText(app, "button", "Exporter les données");
    await clickText(app, "button", "Exporter les données");
    const day = new Date().toISOString().slice(0, 10);
    const expected = [`sauvegarde-edl-${day} (1).json`, `sauvegarde-edl-${day}.json`];
    const readBackup = (name) => JSON.parse(readFileSync(path.join(app.folders.downloads, name), "utf8"));
    await waitFor(
      "two complete backups",
      () => readdirSync(app.folders.downloads).sort().join("|") === expected.join("|") && expected.every(readBackup),
    );
    for (const name of expected) {
      const backup = readBackup(name);
      assert.equal(backup.schema, 1);
      assert.match(backup.exportedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
      assert.deepEqual(backup.data, JSON.parse(storedRow(app.home)));
    }
  } finally {
    await app.stop();
  }
});

test("after a failed load a change leaves the stored row untouched", async () => {
  const home = makeHome();
  const first = await startApp({ home });
  await textOf(first, ".hero");
  await first.stop();
  writeStoredRow(home, "[not a document");
  const app = await startApp({ home, loaded: false });
  try {
    await textOf(app, ".hero");
    // The row is read, its parse fails in the same task: the load is over, without a document.
    await app.waitForMark(LOAD_MARKS.storedRead);
    assert.equal(await app.isLoaded(), false);
    await clickText(app, "button", "Paramètres");
    await clickText(app, "button", "Activer le module");
    // The option is made current and shown; its save, refused, is over by then (it asks no host).
    await app.driver.wait(until.elementLocated(By.xpath("//button[normalize-space(.)='Désactiver']")), WAIT_MS);
    assert.equal(storedRow(home), "[not a document");
    assert.equal((await app.driver.findElements(By.css(".toast"))).length, 0);
  } finally {
    await app.stop();
    removeHome(home);
  }
});
