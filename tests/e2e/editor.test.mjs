// The property editor in the real window: creating, editing and deleting a dwelling through
// its form, PDF and image plans (pdf.js and its worker fetched only then), a room locked by a
// received inspection, and the inputs that catch Enter.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { jsPDF } from "jspdf";
import { By, Key, until } from "selenium-webdriver";
import { makeHome, removeHome, startApp, shownTexts } from "../../harness/window.mjs";
import { readStoredDocument } from "../../harness/storedRow.mjs";
import { WAIT_MS, waitFor } from "../../harness/wait.mjs";
const NAME = "T3 Croix-Rousse";

let home;
let app;
let fixtures;
before(async () => {
  home = makeHome();
  fixtures = mkdtempSync(path.join(tmpdir(), "quartela-plans-"));
});
after(async () => {
  await app?.stop();
  removeHome(home);
  removeHome(fixtures);
});

const find = (selector) => app.driver.wait(until.elementLocated(By.css(selector)), WAIT_MS);
const findAll = (selector) => app.driver.findElements(By.css(selector));
const texts = (selector) => shownTexts(app.driver, selector);
const byText = (tag, text) =>
  app.driver.wait(until.elementLocated(By.xpath(`//${tag}[normalize-space(.)=${JSON.stringify(text)}]`)), WAIT_MS);
const script = (body, ...args) => app.driver.executeScript(body, ...args);
const storedDocument = () => readStoredDocument(home);

const storedDwelling = () => storedDocument()?.properties.find((property) => property.name === NAME);

/** The room block whose name input holds `name`. */
async function roomBlock(name) {
  for (const block of await findAll(".room-edit-block")) {
    const input = await block.findElement(By.css(".room-edit-row input"));
    if ((await input.getAttribute("value")) === name) return block;
  }
  throw new Error("no room " + name);
}

/** Submits the editor's form with its button, once an earlier notice no longer covers it; records the notices from then on. */
async function submitEditor() {
  await waitFor("earlier notice gone", async () => (await findAll(".toast")).length === 0);
  await app.recordNotices();
  await (await find(".property-editor button[type=submit]")).click();
}

async function openCard(name) {
  await (await find(`.property-open[aria-label=${JSON.stringify("Modifier " + name)}]`)).click();
  await find(".property-editor");
}

/** Chooses a file through the plan section's file input, as the file chooser would. */
async function choosePlan(file) {
  await (await find(".plan-editor input[type=file]")).sendKeys(file);
}

function planPdf(pages, format = "a4", orientation = "portrait") {
  const pdf = new jsPDF({ unit: "pt", format, orientation });
  for (let page = 0; page < pages; page++) {
    if (page > 0) pdf.addPage(format, orientation);
    pdf.setLineWidth(4);
    pdf.rect(60, 90, 380, 520);
    pdf.line(60, 350, 300, 350);
    pdf.line(300, 90, 300, 610);
    pdf.setFontSize(22);
    pdf.text(`Niveau ${page + 1}`, 60, 70);
    pdf.setFontSize(12);
    pdf.text("Séjour", 120, 220);
    pdf.text("Chambre", 340, 220);
  }
  return Buffer.from(pdf.output("arraybuffer"));
}

function fixture(name, bytes) {
  const file = path.join(fixtures, name);
  writeFileSync(file, bytes);
  return file;
}

/**
 * The static import graph of the page's entry script, as served: what loads at start. pdf.js
 * and its worker must not be in it (they come by dynamic import at the first PDF).
 */
const startupModules = () =>
  app.driver.executeAsyncScript(function (done) {
    (async () => {
      const html = await (await fetch("/index.html")).text();
      const seen = new Set();
      const pending = [...html.matchAll(/<(?:script|link)[^>]+(?:src|href)="([^"]+)"/g)].map((match) => new URL(match[1], location.href).href);
      while (pending.length > 0) {
        const url = pending.pop();
        if (seen.has(url)) continue;
        seen.add(url);
        if (!url.endsWith(".js")) continue;
        const code = await (await fetch(url)).text();
        for (const match of code.matchAll(/(?:^|[;}\n])\s*import\s*(?:[^"'()]*?from\s*)?["']([^"']+)["']/g)) pending.push(new URL(match[1], url).href);
      }
      done([...seen]);
    })().catch((error) => done(["error: " + error]));
  });

test("a dwelling created through the form is shown with its card, and found again after a restart", async () => {
  app = await startApp({ home });
  await find(".hero");
  await (await byText("button", "Nouveau bien")).click();
  await find(".property-editor");
  assert.equal(await (await find(".property-editor .eyebrow")).getText(), "NOUVEAU LOGEMENT");
  assert.deepEqual(
    await Promise.all((await findAll(".room-edit-row input")).map((input) => input.getAttribute("value"))),
    ["Cuisine", "Salon", "Chambre", "Salle de bain", "WC"],
  );
  const kitchen = await roomBlock("Cuisine");
  const ticked = await app.driver.executeScript(
    `return [...arguments[0].querySelectorAll(".room-equipment-options label")].filter((label) => label.querySelector("input").checked).map((label) => label.textContent)`,
    kitchen,
  );
  assert.deepEqual(ticked, ["Équipement de chauffage", "Évier", "Robinetterie", "Bouche VMC"]);
  await app.screenshot("editor-new");

  await (await find("input[name=name]")).sendKeys(NAME);
  await (await find("input[name=address]")).sendKeys("8 rue d’Austerlitz, 69004 Lyon");
  await (await find("input[name=surface]")).sendKeys("67");
  const third = await find("input[aria-label='Nom de la pièce 3']");
  await third.clear();
  await third.sendKeys("Chambre bleue");

  // Enter in the own-element input adds the element and does not submit the form.
  const salon = await roomBlock("Salon");
  await (await salon.findElement(By.css(".room-custom-equipment input"))).sendKeys("Lustre", Key.ENTER);
  await waitFor("own element tag", async () => (await salon.findElements(By.css(".room-custom-tags button"))).length === 1);
  assert.equal(await (await salon.findElement(By.css(".room-custom-tags button"))).getAttribute("title"), "Retirer Lustre");
  assert.equal((await findAll(".property-editor")).length, 1);
  assert.equal(storedDwelling(), undefined);
  await app.screenshot("editor-new-filled");

  await submitEditor();
  await app.waitForNotice("Bien créé");
  assert.equal((await findAll(".property-editor")).length, 0);
  await waitFor("card on the home", async () => (await texts(".property-info strong")).includes(NAME));
  assert.equal(await (await find(".property-info small")).getText(), "5 pièces · 67 m² · Modifier");
  await app.screenshot("editor-created-card");

  const saved = storedDwelling();
  assert.equal(saved.rooms[2].name, "Chambre bleue");
  assert.deepEqual(saved.rooms[1].items, ["Sol", "Murs", "Plafond", "Porte", "Fenêtre", "Équipement de chauffage", "Lustre"]);

  await app.stop();
  app = await startApp({ home });
  await waitFor("card after the restart", async () => (await texts(".property-info strong")).includes(NAME));
  assert.equal(await (await find(".property-info span")).getAttribute("textContent"), "8 rue d’Austerlitz, 69004 Lyon");
});

test("editing the dwelling saves it and says so; the web view's validation stops an invalid form", async () => {
  await openCard(NAME);
  assert.equal(await (await find(".property-editor h2")).getText(), "Modifier un bien");
  const surface = await find("input[name=surface]");
  await surface.clear();
  await surface.sendKeys("0");
  // The web view checks the form as the button is pressed: an "invalid" event on the field says
  // the submission was stopped (no submit event, nothing saved, no notice).
  await script(`document.querySelector("input[name=surface]").addEventListener("invalid", () => (window.__e2eInvalid = true), { once: true });`);
  await submitEditor();
  await waitFor("the surface field refused", () => script("return window.__e2eInvalid === true"));
  assert.notEqual(await script(`return document.querySelector("input[name=surface]").validationMessage`), "");
  assert.deepEqual(await app.notices(), []);
  assert.equal((await findAll(".toast")).length, 0);
  assert.equal(storedDwelling().surface, "67");

  await surface.clear();
  await surface.sendKeys("71");
  await submitEditor();
  await app.waitForNotice("Bien modifié");
  await waitFor("saved surface", async () => storedDwelling().surface === "71");
});

test("a three-page PDF plan gives three previews, then an image plan replaces it", async (t) => {
  const atStart = await startupModules();
  t.diagnostic("modules loaded at start: " + atStart.map((url) => url.replace(/^.*\//, "")).join(", "));
  assert.ok(atStart.some((url) => /\/assets\/index-[\w-]+\.js$/.test(url)), JSON.stringify(atStart));
  assert.deepEqual(atStart.filter((url) => /pdf/i.test(url)), []);
  assert.equal(await script(`return typeof globalThis.pdfjsLib`), "undefined", "pdf.js has not run before the first PDF");
  // Records the workers the page starts, and pdf.js's own warning when it falls back to parsing on this thread.
  await script(`window.__workers = []; const PageWorker = window.Worker;
    window.Worker = class extends PageWorker { constructor(url, options) { super(url, options); window.__workers.push([String(url), options?.type ?? "classic"]); } };
    window.__pdfWarnings = []; const log = console.log; console.log = (...parts) => { window.__pdfWarnings.push(parts.join(" ")); log(...parts); };`);

  await openCard(NAME);
  assert.equal(await (await find(".plan-editor .tool-button")).getText(), "Ajouter un plan PDF ou une image");
  await choosePlan(fixture("plan-3-pages.pdf", planPdf(3)));
  await waitFor("three previews", async () => (await findAll(".plan-page-previews img")).length === 3);
  assert.deepEqual(
    await Promise.all((await findAll(".plan-page-previews img")).map((img) => img.getAttribute("alt"))),
    ["Aperçu du plan, page 1", "Aperçu du plan, page 2", "Aperçu du plan, page 3"],
  );
  const sizes = await script(`return [...document.querySelectorAll(".plan-page-previews img")].map((img) => [img.naturalWidth, img.naturalHeight])`);
  assert.deepEqual(sizes, [[893, 1263], [893, 1263], [893, 1263]]);
  assert.equal(await (await find(".plan-editor .tool-button")).getText(), "Remplacer le plan");
  assert.equal(await script(`return document.querySelector("input[name=planDataUrl]").value`), "");

  // The renderer parsed the document in its worker (a module worker runs only when served as JavaScript).
  assert.equal(await script(`return typeof globalThis.pdfjsLib`), "object");
  const workers = await script(`return window.__workers`);
  t.diagnostic("workers started: " + JSON.stringify(workers));
  assert.equal(workers.length, 1, JSON.stringify(workers));
  assert.match(workers[0][0], /^\/assets\/pdf\.worker\.min-[\w-]+\.mjs$/);
  assert.equal(workers[0][1], "module");
  assert.equal(await script(`return typeof globalThis.pdfjsWorker`), "undefined", "the worker module never ran on the page's thread");
  assert.deepEqual(await script(`return window.__pdfWarnings.filter((line) => /fake worker/i.test(line))`), []);
  await app.screenshot("editor-pdf-plan");

  await submitEditor();
  await app.waitForNotice("Bien modifié");
  let saved = storedDwelling();
  assert.equal(saved.planPages.length, 3);
  assert.ok(saved.planPages.every((page) => page.startsWith("data:image/jpeg;base64,")));
  assert.match(saved.planPdfDataUrl, /^data:application\/pdf;base64,JVBERi/);
  assert.equal("planDataUrl" in saved, false);

  const png = await script(
    `const canvas = document.createElement("canvas"); canvas.width = 3600; canvas.height = 2400;
     const context = canvas.getContext("2d"); context.fillStyle = "#fff"; context.fillRect(0, 0, 3600, 2400);
     context.lineWidth = 24; context.strokeRect(200, 200, 3200, 2000); context.strokeRect(200, 200, 1400, 1000);
     return canvas.toDataURL("image/png").split(",")[1];`,
  );
  await openCard(NAME);
  await waitFor("stored pages shown", async () => (await findAll(".plan-page-previews img")).length === 3);
  await choosePlan(fixture("plan.png", Buffer.from(png, "base64")));
  await waitFor("one preview", async () => (await findAll(".plan-page-previews img")).length === 1);
  await waitFor(
    "scaled to 1800 × 1200",
    async () => JSON.stringify(await script(`const img = document.querySelector(".plan-page-previews img"); return [img.naturalWidth, img.naturalHeight]`)) === "[1800,1200]",
  );
  assert.equal(await script(`return document.querySelector("input[name=planPdfDataUrl]").value`), "");
  await submitEditor();
  await app.waitForNotice("Bien modifié");
  saved = storedDwelling();
  assert.match(saved.planDataUrl, /^data:image\/jpeg;base64,/);
  assert.deepEqual(saved.planPages, [saved.planDataUrl]);
  assert.equal("planPdfDataUrl" in saved, false);
});

test("a file that is neither an image nor a PDF shows the error and changes no plan field", async () => {
  await openCard(NAME);
  const planBefore = await script(`return document.querySelector("input[name=planPages]").value`);
  await choosePlan(fixture("notes.txt", "pas une image"));
  assert.equal(await (await find(".plan-editor small[role=alert]")).getText(), "Impossible de lire cette image.");
  await choosePlan(fixture("photo.pdf", Buffer.from(await script(`const c = document.createElement("canvas"); c.width = c.height = 8; return c.toDataURL("image/png").split(",")[1];`), "base64")));
  await waitFor("PDF error", async () => (await (await find(".plan-editor small[role=alert]")).getText()) === "Impossible de lire ce PDF. Essayez un autre fichier.");
  assert.equal(await script(`return document.querySelector("input[name=planPages]").value`), planBefore);
  assert.equal((await findAll(".plan-page-previews img")).length, 1);
  await app.screenshot("editor-plan-error");
  await (await find(".modal-close")).click();
  assert.equal((await findAll(".property-editor")).length, 0);
});

test("a room used by a received inspection cannot be removed", async () => {
  await openCard(NAME);
  const dwelling = storedDwelling();
  const kitchen = dwelling.rooms[0];
  const packetId = randomUUID();
  const inspection = {
    id: randomUUID(),
    propertyId: dwelling.id,
    propertySnapshot: dwelling,
    kind: "Entrée",
    date: "2026-03-05",
    tenant: "Léa Martin",
    ownerFirstName: "",
    ownerLastName: "",
    waterMeter: "",
    electricityMeter: "",
    rooms: [kitchen],
    observations: [],
    keys: [],
    signatures: {},
    createdAt: "2026-03-05T09:00:00.000Z",
    updatedAt: "2026-03-05T09:30:00.000Z",
    status: "Brouillon",
  };
  writeFileSync(
    path.join(app.folders.appData, "imports", `${packetId}-e2e-phone.json`),
    JSON.stringify({ data: { properties: [], inspections: [inspection], packetId }, exportedAt: new Date().toISOString() }),
  );
  // The poll folds the upload in while the editor is open: the kitchen locks at once.
  const remove = async () => (await roomBlock("Cuisine")).findElement(By.css(".room-remove"));
  await waitFor("kitchen locked", async () => !(await (await remove()).isEnabled()));
  assert.equal(await (await remove()).getAttribute("title"), "Cette pièce figure déjà dans un état des lieux");
  assert.equal(await (await (await roomBlock("Cuisine")).findElement(By.css("small"))).getText(), "Déjà utilisée");
  assert.equal(await (await find(".locked-rooms span")).getText(), "Cuisine");
  await app.screenshot("editor-locked-room");
  await (await (await roomBlock("Salon")).findElement(By.css(".room-remove"))).click();
  assert.equal((await findAll(".room-edit-block")).length, 4);
  await (await find(".modal-close")).click();
});

test("with the furnished module on, the switch fills the inventory and Enter adds an own object", async () => {
  await (await byText("button", "Paramètres")).click();
  await (await byText("button", "Activer le module")).click();
  await byText("button", "Désactiver");
  await waitFor("module on", async () => storedDocument().furnishedInventoryEnabled === true);
  await (await find(".brand")).click();
  await openCard(NAME);
  const toggle = await find(".furnished-switch");
  assert.equal(await toggle.getAttribute("aria-checked"), "false");
  await toggle.click();
  assert.equal(await toggle.getAttribute("aria-checked"), "true");
  const kitchen = await roomBlock("Cuisine");
  assert.equal((await kitchen.findElements(By.css(".room-inventory-row"))).length, 13);
  const salon = await roomBlock("Salon");
  await (await salon.findElement(By.css(".room-inventory-custom > input"))).sendKeys("Pouf", Key.ENTER);
  await waitFor("own object listed", async () => (await texts(".room-inventory-row span")).includes("Pouf"));
  assert.equal((await findAll(".property-editor")).length, 1);
  await app.driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", salon);
  await app.screenshot("editor-furnished");
  await submitEditor();
  await app.waitForNotice("Bien modifié");
  const saved = storedDwelling();
  assert.equal(saved.furnished, true);
  assert.deepEqual(
    saved.rooms.find((room) => room.name === "Salon").inventoryItems.map((line) => [line.name, line.quantity]),
    [["Canapé", 1], ["Télévision", 1], ["Lampadaire", 1], ["Table basse", 1], ["Pouf", 1]],
  );
});

/** Scrolls the editor to its end, as the user would to reach the delete button, and clicks it. */
async function clickDelete() {
  await waitFor("earlier notice gone", async () => (await findAll(".toast")).length === 0);
  await script(`const dialog = document.querySelector(".property-editor"); dialog.scrollTop = dialog.scrollHeight;`);
  await (await byText("button", "Supprimer le bien")).click();
}

test("deleting the dwelling through the confirm dialog keeps its inspection under the snapshot's name", async () => {
  await openCard(NAME);
  await clickDelete();
  const declined = await app.driver.wait(until.alertIsPresent(), WAIT_MS);
  assert.equal(
    await declined.getText(),
    `Supprimer le bien « ${NAME} » ? Ses états des lieux seront conservés avec une copie des informations du bien.`,
  );
  await declined.dismiss();
  assert.equal((await findAll(".property-editor")).length, 1);
  assert.ok(storedDwelling());

  // An earlier notice's timer may empty the line at any moment: the notices are recorded as they show.
  await app.recordNotices();
  await clickDelete();
  await (await app.driver.wait(until.alertIsPresent(), WAIT_MS)).accept();
  await app.waitForNotice("Bien supprimé");
  assert.equal((await findAll(".property-editor")).length, 0);
  const stored = storedDocument();
  assert.equal(stored.properties.length, 0);
  assert.equal(stored.deletedPropertyIds.length, 1);
  assert.equal(stored.inspections[0].propertySnapshot.name, NAME);
  await (await app.driver.wait(until.elementLocated(By.xpath(`//button[contains(., "Mes états des lieux")]`)), WAIT_MS)).click();
  await waitFor("row under the snapshot's name", async () => (await texts(".inspection-main strong")).includes(`${NAME} — entrée`));
});
