// Saves begun while the revision poll's save of a document of about 40 MB is under way (its
// text goes to the host in pieces, a small save's at once): row 1 ends holding what the page
// shows, before and after a restart. A watch on the page's calls to the host makes the user act
// at a given step of the poll's work, and tells when every call begun has been answered.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { after, test } from "node:test";
import { until } from "selenium-webdriver";
import { generateDocument, makeJpegDataUrl, placeUpload, visitDwelling } from "../../harness/fixtures.mjs";
import { readStoredDocument, writeStoredRow } from "../../harness/storedRow.mjs";
import { makeHome, removeHome, shownTexts, startApp } from "../../harness/window.mjs";
import { IMPORT_POLL_TICK_MARK } from "../../harness/pageMarks.mjs";
import { WAIT_MS, waitFor } from "../../harness/wait.mjs";

let app;
const homes = [];
after(async () => {
  await app?.stop();
  homes.forEach(removeHome);
});

/** Starts the program on `home`, once the one started before has ended. */
async function start(home) {
  await app?.stop();
  app = undefined;
  app = await startApp({ home });
}

function freshHome() {
  const home = makeHome();
  homes.push(home);
  return home;
}

const script = (body, ...args) => app.driver.executeScript(body, ...args);

/**
 * Watches the page's calls to the host (a large text's uploads to the page's own scheme, then the
 * message and its answer) and clicks the first element matching `selector` at `moment`, before
 * the page does anything else:
 * - "save": as the page sends its next statement to the database, the first step of a save;
 * - "fold": as the page has the whole answer to its next read of the uploads, which the revision
 *   poll then folds into the document and saves.
 */
async function clickAt(moment, selector) {
  await script(`
    const [moment, selector] = arguments;
    const calls = (window.__e2eCalls ??= { pending: 0 });
    calls.armed = { moment, click: () => queueMicrotask(() => document.querySelector(selector).click()) };
    if (calls.watching) return;
    calls.watching = true;
    const counted = (promise) => {
      calls.pending++;
      return promise.finally(() => calls.pending--);
    };
    const take = (moment) => {
      const armed = calls.armed?.moment === moment ? calls.armed : undefined;
      if (armed) calls.armed = undefined;
      return armed?.click;
    };
    const channel = window.webkit.messageHandlers.quartela;
    const post = channel.postMessage.bind(channel);
    channel.postMessage = (message) => {
      if (message.startsWith('{"cmd":"plugin:sql|execute"')) take("save")?.();
      const folding = message.startsWith('{"cmd":"read_imports"') ? take("fold") : undefined;
      const pieces = message.startsWith("#") ? calls.pieces : undefined;
      return counted(post(message)).then((reply) => {
        // An answer of many MB comes as "@" + the tokens of its pieces + "1", each piece fetched by "#" + token.
        if (folding && reply.startsWith("@")) calls.pieces = Object.assign(new Set(JSON.parse(reply.slice(1, -1))), { click: folding });
        else folding?.();
        if (pieces?.delete(message.slice(1)) && pieces.size === 0) pieces.click();
        return reply;
      });
    };
    const pageFetch = window.fetch;
    // An upload counts until the bridge has read the token it answers (it then posts at once).
    window.fetch = (resource, options) =>
      counted(pageFetch(resource, options)).then((response) => {
        const text = response.text.bind(response);
        response.text = () => counted(text());
        return response;
      });`, moment, selector);
}

/** Waits until every call the page has begun is answered: every save it has sent has reached row 1. */
async function settled() {
  await waitFor("no call under way", () => script("return window.__e2eCalls.pending === 0"));
}

const NEW_NAME = "Villa des Tilleuls";

test("a dwelling renamed and stripped of its plan while the poll saves a folded upload stays so in row 1 and after a restart", async () => {
  const home = freshHome();
  // About 40 MB, nearly all of it the first dwelling's plan (stored as its image and its one page).
  const document = generateDocument({ sizeBytes: 20_000, properties: 2 });
  const dwelling = document.properties[0];
  dwelling.planDataUrl = makeJpegDataUrl(15_000_000);
  dwelling.planPages = [dwelling.planDataUrl];
  writeStoredRow(home, document);
  // The phone's visit of the dwelling: two small inspections, no dwelling.
  const withoutPlan = { ...document, properties: [{ ...dwelling, planDataUrl: undefined, planPages: [] }] };
  const visit = visitDwelling(withoutPlan, dwelling.id, { photos: 2, photoBytes: 2_000 });

  await start(home);
  await (await app.driver.wait(until.elementLocated({ css: `.property-open[aria-label="Modifier ${dwelling.name}"]` }), WAIT_MS)).click();
  const name = await app.driver.wait(until.elementLocated({ css: ".property-editor input[name=name]" }), WAIT_MS);
  await name.clear();
  await name.sendKeys(NEW_NAME);
  await (await app.driver.wait(until.elementLocated({ xpath: `//button[normalize-space(.)="Supprimer le plan"]` }), WAIT_MS)).click();
  await waitFor("no plan page shown", async () => (await shownTexts(app.driver, ".plan-page-previews img")).length === 0);

  await app.recordNotices();
  await clickAt("save", ".property-editor button[type=submit]");
  placeUpload(home, { properties: [], inspections: visit.inspections });
  await app.waitForNotice("Bien modifié");
  await settled();

  const shownAndStored = async () => {
    const stored = readStoredDocument(home);
    const kept = stored.properties.find((property) => property.id === dwelling.id);
    return {
      shown: (await shownTexts(app.driver, ".property-info strong")).sort(),
      stored: stored.properties.map((property) => property.name).sort(),
      storedPlan: { pages: kept.planPages.length, image: "planDataUrl" in kept },
      storedVisit: visit.inspections.every((inspection) => stored.inspections.some((held) => held.id === inspection.id)),
    };
  };
  const names = ["Logement 2", NEW_NAME];
  const expected = { shown: names, stored: names, storedPlan: { pages: 0, image: false }, storedVisit: true };
  assert.deepEqual(await shownAndStored(), expected);

  await start(home);
  await waitFor("the cards after the restart", async () => (await shownTexts(app.driver, ".property-info strong")).length === 2);
  assert.deepEqual(await shownAndStored(), expected);
  await (await app.driver.wait(until.elementLocated({ css: `.property-open[aria-label="Modifier ${NEW_NAME}"]` }), WAIT_MS)).click();
  await app.driver.wait(until.elementLocated({ css: ".property-editor" }), WAIT_MS);
  assert.equal((await shownTexts(app.driver, ".plan-page-previews img")).length, 0);
});

test("a received inspection of 40 MB deleted while the poll saves a small upload stays deleted in row 1 and after a restart", async () => {
  const home = freshHome();
  // One dwelling and one inspection of about 40 MB (its photos), received earlier and folded.
  const received = generateDocument({ sizeBytes: 40_000_000, properties: 1, photoBytes: 1_200_000 });
  assert.equal(received.inspections.length, 1);
  const [large] = received.inspections;
  const packetId = randomUUID();
  placeUpload(home, received, { packetId });
  writeStoredRow(home, { ...received, foldedPacketIds: [packetId] });
  // A later small upload: another dwelling and its inspection.
  const later = generateDocument({ sizeBytes: 20_000, properties: 1 });
  later.properties[0].name = "Studio Part-Dieu";
  for (const inspection of later.inspections) inspection.propertySnapshot.name = "Studio Part-Dieu";

  const shownRows = () => shownTexts(app.driver, ".inspection-open .inspection-main strong");
  const openInspections = async () => {
    await (await app.driver.wait(until.elementLocated({ xpath: `//button[contains(., "Mes états des lieux")]` }), WAIT_MS)).click();
    await waitFor("the inspections list", () => script(`return document.querySelector(".page-heading h1")?.textContent === "Mes états des lieux"`));
  };

  await start(home);
  await openInspections();
  await waitFor("the received inspection listed", async () => (await shownRows()).length === 1);
  await (await app.driver.wait(until.elementLocated({ css: ".inspection-open" }), WAIT_MS)).click();
  await waitFor("its report", () => script(`return document.querySelector(".report-paper h1")?.textContent ?? null`));

  // The deletion asks the host first, then saves: the user confirms it as the poll folds the new
  // upload in, so that its save comes while the poll's save is under way. The poll's first look
  // after the start, which folds nothing, is over.
  await app.waitForPollTicks(IMPORT_POLL_TICK_MARK, 1);
  await clickAt("fold", ".report-toolbar button.danger");
  placeUpload(home, later);
  await (await app.driver.wait(until.alertIsPresent(), WAIT_MS)).accept();
  await waitFor("back on the list", () => script(`return document.querySelector(".page-heading h1")?.textContent === "Mes états des lieux"`));
  await settled();

  const shownAndStored = async () => {
    const stored = readStoredDocument(home);
    return {
      shown: (await shownRows()).sort(),
      stored: stored.inspections.map((inspection) => `${inspection.propertySnapshot.name} — entrée`).sort(),
      largeStored: stored.inspections.some((inspection) => inspection.id === large.id),
      tombstone: (stored.deletedInspectionIds ?? []).includes(large.id),
    };
  };
  const rows = later.inspections.map(() => "Studio Part-Dieu — entrée");
  const expected = { shown: rows, stored: rows, largeStored: false, tombstone: true };
  await waitFor("the list without the deleted inspection", async () => (await shownRows()).length === rows.length);
  assert.deepEqual(await shownAndStored(), expected);

  await start(home);
  await openInspections();
  // The poll's looks at the uploads after the start keep it out too.
  await app.waitForPollTicks(IMPORT_POLL_TICK_MARK, 2);
  assert.deepEqual(await shownAndStored(), expected);
});
