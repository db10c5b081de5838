// From a phone's upload to the inspections drawn in the list, in the real window on the
// inspections screen, with the pairing dialog open over it (as in use) and then closed: a 50 MB document (2 inspections, 30 photos)
// uploaded by the phone simulator; seconds split into the upload, the wait for the App's
// revision poll, the fold (listing the uploads over the bridge, folding, comparing) and the
// drawing. Printed, never asserted. Goal: upload + one poll period (2.5 s) + 1 s at most.
// Run after a build:  tests/e2e/run.sh build/quartela bench/pairing/upload_to_list.bench.mjs
import { test } from "node:test";
import { randomUUID } from "node:crypto";
import { By } from "selenium-webdriver";
import { startApp } from "../../harness/window.mjs";
import { bootstrap, makeEnvelope, parsePairingLink, upload } from "../../harness/phone_simulator.mjs";
import { visitDwelling } from "../../harness/fixtures.mjs";
import { openPairingDialog, prepareDocument } from "../../harness/pairing_steps.mjs";
import { waitFor } from "../../harness/wait.mjs";

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const DOCUMENT_BYTES = 50_000_000;
const PHOTOS = 30; // 26 on observations, 4 of meters
const POLL_PERIOD_S = 2.5;

// Records, with Date.now(), each bridge message the page sends (command and reply time) and the
// moment the list holds `rows` rows. The bridge object is frozen, so the probe sits on the
// message channel beneath it.
const PROBE = `
  const rows = arguments[0];
  const probe = (window.__benchProbe = { messages: [], rowsAt: undefined, drawnAt: undefined });
  const channel = window.webkit.messageHandlers.quartela;
  const post = channel.postMessage.bind(channel);
  channel.postMessage = (message) => {
    const cmd = /^\\{"cmd":"([^"]+)"/.exec(message)?.[1] ?? "(large call)";
    const entry = { cmd, sql: cmd === "plugin:sql|execute" ? /"query":"(\\w+)/.exec(message)?.[1] : undefined, at: Date.now(), end: undefined };
    probe.messages.push(entry);
    const reply = post(message);
    Promise.resolve(reply).finally(() => (entry.end = Date.now()));
    return reply;
  };
  new MutationObserver((_, observer) => {
    if (document.querySelectorAll(".inspection-row").length >= rows) {
      observer.disconnect();
      probe.rowsAt = Date.now();
      requestAnimationFrame(() => (probe.drawnAt = Date.now()));
    }
  }).observe(document.body, { childList: true, subtree: true });`;

async function oneRun({ dialogOpen }) {
  const app = await startApp();
  try {
    const { driver } = app;
    const dwelling = {
      id: randomUUID(),
      name: "Appartement Foch",
      address: "12 avenue Foch",
      type: "Appartement",
      surface: "64",
      rooms: ["Entrée", "Séjour", "Cuisine", "Chambre", "Salle de bain"].map((name) => ({
        id: randomUUID(),
        name,
        items: ["Murs", "Sol", "Plafond", "Porte", "Fenêtres", "Éclairage"],
      })),
      createdAt: new Date().toISOString(),
      planPages: [],
    };
    await prepareDocument(app, { properties: [dwelling], inspections: [] });
    await driver.findElement(By.xpath("//aside[contains(@class,'sidebar')]//button[contains(., 'Mes états des lieux')]")).click();
    await driver.findElement(By.css(".topbar .sync-header-button")).click();
    const dialog = await openPairingDialog(app);
    const target = parsePairingLink(`edl://pair?host=${dialog.address.replace(":", "&port=")}&code=${dialog.code}`);
    // the code stays valid once the dialog is closed
    if (!dialogOpen) await driver.findElement(By.css(".pair-modal .modal-close")).click();

    const fetched = await bootstrap(target);
    const photoBytes = Math.floor((DOCUMENT_BYTES / PHOTOS) * 0.75);
    const document = visitDwelling(fetched.data, dwelling.id, { photos: PHOTOS - 4, photoBytes });
    const envelope = makeEnvelope({ code: target.code, deviceId: randomUUID(), document });
    await driver.executeScript(PROBE, 2);

    const began = Date.now();
    await upload(target, envelope);
    const uploaded = Date.now();
    const probe = await waitFor("both inspections in the list", () => driver.executeScript("return window.__benchProbe"), {
      accept: (seen) => typeof seen.drawnAt === "number",
      timeoutMs: 120_000,
    });
    const listing = probe.messages.find((message) => message.cmd === "read_imports" && message.at >= uploaded);
    const save = probe.messages.find((message) => message.sql === "CREATE" && message.at >= listing.at);
    return {
      megabytes: Buffer.byteLength(envelope) / 1e6,
      upload: (uploaded - began) / 1000,
      pollWait: (listing.at - uploaded) / 1000,
      listing: (listing.end - listing.at) / 1000,
      fold: (save.at - listing.at) / 1000,
      rows: (probe.rowsAt - save.at) / 1000,
      draw: (probe.drawnAt - save.at) / 1000,
      total: (probe.drawnAt - began) / 1000,
    };
  } finally {
    await app.stop();
  }
}

test("phone upload to inspections drawn in the list", { timeout: 900_000 }, async (t) => {
  if (!process.env.QUARTELA_E2E_ADDRESS) {
    t.skip("needs the end-to-end network namespace: the server listens on the default-route address");
    return;
  }
  const f = (seconds) => seconds.toFixed(2).padStart(6);
  console.log("dialog  run  MB     upload  poll-wait  fold (listing)   draw (rows in DOM)   total   goal (upload + 2.5 + 1)");
  for (const dialogOpen of [true, false]) {
    for (let run = 1; run <= RUNS; run++) {
      const r = await oneRun({ dialogOpen });
      console.log(
        `${dialogOpen ? "open  " : "closed"}  ${run}    ${r.megabytes.toFixed(1)}  ${f(r.upload)}  ${f(r.pollWait)}    ${f(r.fold)} (${f(r.listing)})  ${f(r.draw)} (${f(r.rows)})       ${f(r.total)}  ${f(r.upload + POLL_PERIOD_S + 1)}`,
      );
    }
  }
});
