// The frame of the page in the real window: the four screens, the stored document after a
// restart, uploads picked up by the revision poll, the furnished option, the backup download,
// and a failed load that must never overwrite the stored row.
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { randomUUID } from "node:crypto";
import { test } from "node:test";
import Database from "better-sqlite3";
import { By, until } from "selenium-webdriver";
import { makeHome, removeHome, shownTexts, startApp } from "../../harness/window.mjs";
import { generateDocument } from "../../harness/phone_simulator.mjs";

const WAIT_MS = 15_000;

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

async function waitForCondition(app, check, message) {
  await app.driver.wait(async () => {
    try {
      return await check();
    } catch {
      return false;
    }
  }, WAIT_MS, message);
}

function storedRow(home) {
  const db = new Database(path.join(home, ".local/share/fr.ombrix.quartela/quartela.sqlite"), { readonly: true });
  try {
    return db.prepare("SELECT data_json FROM app_state WHERE id = 1").get()?.data_json;
  } finally {
    db.close();
  }
}

function writeStoredRow(folders, text) {
  mkdirSync(folders.appData, { recursive: true });
  const db = new Database(path.join(folders.appData, "quartela.sqlite"));
  try {
    db.exec("CREATE TABLE IF NOT EXISTS app_state (id INTEGER PRIMARY KEY CHECK (id = 1), data_json TEXT NOT NULL)");
    db.prepare("INSERT INTO app_state(id,data_json) VALUES(1,?) ON CONFLICT(id) DO UPDATE SET data_json=excluded.data_json").run(text);
  } finally {
    db.close();
  }
}

/** An upload file as the sync server stores it, with a finished and a draft inspection. */
function writeUpload(folders, document) {
  const packetId = randomUUID();
  const file = path.join(folders.appData, "imports", `${packetId}-e2e-phone.json`);
  writeFileSync(file, JSON.stringify({ data: { ...document, packetId }, exportedAt: new Date().toISOString() }));
  return file;
}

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
  writeStoredRow(folders, JSON.stringify(stored));
  writeUpload(folders, phoneDocument());
  writeFileSync(path.join(folders.appData, "imports", "broken-upload.json"), "{ not json");

  const app = await startApp({ home });
  try {
    await waitForCondition(app, async () => (await texts(app, ".property-grid .property-card")).length === 3, "three cards on the home");
    assert.equal((await app.driver.findElements(By.css(".hero"))).length, 0);
    await clickText(app, "button", "Mes états des lieux");
    await waitForCondition(app, async () => (await texts(app, ".inspection-row")).length > 0, "inspections listed");
    const badges = await app.driver.findElements(By.css(".inspection-row .status"));
    assert.ok(badges.length >= 2);
    assert.equal(await badges[0].getAttribute("class"), "status done inspection-finalized");
    assert.match(await textOf(app, ".inspection-main small"), /^Locataire à renseigner · \d\d\/\d\d\/\d{4}$/);
    await app.screenshot("frame-inspections");
    const before = (await texts(app, ".inspection-row")).length;

    const later = phoneDocument();
    later.inspections.forEach((inspection) => (inspection.tenant = "Arrivée pendant la session"));
    writeUpload(folders, later);
    await app.driver.wait(async () => (await texts(app, ".inspection-row")).length > before, 2500 + 4000, "the new upload listed within a poll period");
    await waitForCondition(app, async () => storedRow(home).includes("Arrivée pendant la session"), "the fold saved");

    await clickText(app, "button", "Mes biens");
    assert.equal((await texts(app, ".property-grid .property-card")).length, JSON.parse(storedRow(home)).properties.length);
    await app.screenshot("frame-properties");
    await click(app, ".brand");
    await app.screenshot("frame-home");

    // Between 820 and 920 px wide: the narrower menu and two columns of cards, nothing of the phone's layout.
    await app.driver.manage().window().setRect({ width: 900, height: 820 });
    await waitForCondition(app, async () => (await app.driver.executeScript("return window.innerWidth")) === 900, "resized");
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
    // The notice follows the save: wait for both.
    const notice = async (text) => (await texts(app, ".toast")).includes(text);
    await clickText(app, "button", "Activer le module");
    await waitForCondition(app, () => notice("Module Inventaire meublé activé."), "the notice of the option on");
    assert.equal(JSON.parse(storedRow(app.home)).furnishedInventoryEnabled, true);
    await app.screenshot("frame-settings");
    await clickText(app, "button", "Désactiver");
    await waitForCondition(app, () => notice("Module Inventaire meublé désactivé."), "the notice of the option off");
    assert.equal(JSON.parse(storedRow(app.home)).furnishedInventoryEnabled, false);

    await clickText(app, "button", "Exporter les données");
    await clickText(app, "button", "Exporter les données");
    const day = new Date().toISOString().slice(0, 10);
    const expected = [`sauvegarde-edl-${day} (1).json`, `sauvegarde-edl-${day}.json`];
    const readBackup = (name) => JSON.parse(readFileSync(path.join(app.folders.downloads, name), "utf8"));
    await waitForCondition(
      app,
      async () => readdirSync(app.folders.downloads).sort().join("|") === expected.join("|") && expected.every(readBackup),
      "two complete backups",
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
  const { folders } = first;
  await textOf(first, ".hero");
  await first.stop();
  writeStoredRow(folders, "[not a document");
  const app = await startApp({ home, loaded: false });
  try {
    await textOf(app, ".hero");
    // The load fails at once; give it time to be over before the change.
    await new Promise((resolve) => setTimeout(resolve, 2000));
    assert.equal(await app.isLoaded(), false);
    await clickText(app, "button", "Paramètres");
    await clickText(app, "button", "Activer le module");
    await new Promise((resolve) => setTimeout(resolve, 3000));
    assert.equal(storedRow(home), "[not a document");
    assert.equal((await app.driver.findElements(By.css(".toast"))).length, 0);
  } finally {
    await app.stop();
    removeHome(home);
  }
});
