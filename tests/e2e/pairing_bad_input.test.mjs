// A phone that misbehaves while the pairing dialog is open: a wrong code, a body that is not
// JSON, an upload over the limit, a connection dropped halfway through an upload; and a desktop
// without a default route. The sync server refuses each with its status and text, the dialog
// keeps waiting (or shows its notice), and what was stored before stays whole.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import http from "node:http";
import net from "node:net";
import path from "node:path";
import { randomUUID } from "node:crypto";
import { By } from "selenium-webdriver";
import { startApp, tcpQueues } from "../../harness/window.mjs";
import { PAIRING_POLL_TICK_MARK } from "../../harness/pageMarks.mjs";
import { waitFor } from "../../harness/wait.mjs";
import { bootstrap, makeEnvelope, parsePairingLink, PhoneSyncError, readPairingLinkFromImage, upload } from "../../harness/phone_simulator.mjs";
import { generateDocument } from "../../harness/fixtures.mjs";
import { openPairingDialog, pairingDialogState, prepareDocument } from "../../harness/pairing_steps.mjs";

const SYNC_BODY_LIMIT = 250 * 1_048_576;
const PAIRING_FAILED_NOTICE = "Ouvrez cette fenêtre dans l’application PC installée.";

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

/** One POST of /api/sync with the given body; the reply's status and text. */
function post({ host, port }, body, contentType = "application/json") {
  return new Promise((resolve, reject) => {
    const request = http.request(
      { host, port, method: "POST", path: "/api/sync", agent: false, headers: { "Content-Type": contentType } },
      (response) => {
        const chunks = [];
        response.on("data", (chunk) => chunks.push(chunk));
        response.on("end", () => resolve({ status: response.statusCode, text: Buffer.concat(chunks).toString("utf8") }));
      },
    );
    request.on("error", reject);
    request.end(body);
  });
}

/** Streams `bytes` bytes of body announced by Content-Length; resolves with the reply, which may come early. */
function postOversized({ host, port }, bytes) {
  return new Promise((resolve, reject) => {
    let replied = false;
    const request = http.request({
      host,
      port,
      method: "POST",
      path: "/api/sync",
      agent: false,
      headers: { "Content-Type": "application/json", "Content-Length": bytes },
    });
    request.on("response", (response) => {
      replied = true;
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({ status: response.statusCode, text: Buffer.concat(chunks).toString("utf8") }));
    });
    // the server may close its side once it has refused: a broken pipe after the reply is expected
    request.on("error", (error) => {
      if (!replied) reject(error);
    });
    const chunk = Buffer.alloc(1 << 20, 0x20);
    let sent = 0;
    const pump = () => {
      while (sent < bytes && !replied) {
        const size = Math.min(chunk.length, bytes - sent);
        sent += size;
        if (!request.write(size === chunk.length ? chunk : chunk.subarray(0, size))) {
          request.once("drain", pump);
          return;
        }
      }
      request.end();
    };
    pump();
  });
}

/** Sends the headers and half of a valid upload, then drops the connection once the server has read all of it. */
async function uploadHalfAndDisconnect({ host, port }, envelope) {
  const body = Buffer.from(envelope, "utf8");
  const socket = net.connect(port, host);
  await new Promise((resolve, reject) => socket.once("connect", resolve).once("error", reject));
  socket.write(`POST /api/sync HTTP/1.1\r\nHost: ${host}:${port}\r\nContent-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n`);
  await new Promise((resolve) => socket.write(body.subarray(0, body.length >> 1), resolve));
  await waitFor("the server reading the half upload", () => {
    const ours = tcpQueues(socket.localPort, port);
    const server = tcpQueues(port, socket.localPort);
    return ours?.sent === 0 && server?.unread === 0;
  });
  socket.destroy();
}

function storedUploads() {
  const folder = path.join(app.folders.appData, "imports");
  return Object.fromEntries(readdirSync(folder).map((name) => [name, readFileSync(path.join(folder, name), "utf8")]));
}

async function dialogLink(shotName) {
  return parsePairingLink(await readPairingLinkFromImage(await app.screenshot(shotName)));
}

/** The dialog after its watch has looked at the host a few times: it must stay in `qrBoxClass` and keep its code. */
async function assertDialogStays(qrBoxClass, code) {
  for (let look = 0; look < 4; look++) {
    await app.waitForPollTicks(PAIRING_POLL_TICK_MARK);
    const state = await pairingDialogState(app);
    assert.equal(state.qrBoxClass, qrBoxClass);
    assert.equal(state.code, code);
  }
}

async function closeDialog() {
  const state = await pairingDialogState(app);
  if (state.open) await app.driver.findElement(By.css(".pair-modal .modal-close")).click();
  await waitFor("the dialog closed", () => pairingDialogState(app), { accept: (now) => !now.open });
}

test("refusals leave the dialog waiting and the stored uploads whole", async (t) => {
  if (!process.env.QUARTELA_E2E_ADDRESS) {
    t.skip("needs the end-to-end network namespace: the server listens on the default-route address");
    return;
  }
  const { driver } = app;
  const dwelling = { id: randomUUID(), name: "Maison Bellecour", address: "3 place Bellecour", type: "Maison", surface: "", rooms: [{ id: randomUUID(), name: "Séjour", items: ["Sol"] }], createdAt: new Date().toISOString(), planPages: [] };
  await prepareDocument(app, { properties: [dwelling], inspections: [] });
  await driver.findElement(By.css(".topbar .sync-header-button")).click();
  const first = await openPairingDialog(app);
  const target = await dialogLink("pairing-bad-01-waiting");
  assert.equal(target.code, first.code);

  // A wrong code: 401 on both routes, nothing starts.
  const wrong = { ...target, code: target.code === "AAAAAAAA" ? "BBBBBBBB" : "AAAAAAAA" };
  await assert.rejects(bootstrap(wrong), (error) => error instanceof PhoneSyncError && error.status === 401 && error.text === "Code de jumelage invalide");
  const phoneDocument = generateDocument({ sizeBytes: 60_000, properties: 1 });
  const wrongEnvelope = makeEnvelope({ code: wrong.code, deviceId: randomUUID(), document: phoneDocument });
  await assert.rejects(upload(wrong, wrongEnvelope), (error) => error.status === 401 && error.text === "Code de jumelage invalide");

  // Bodies that are not a JSON envelope are refused before any handler.
  for (const [body, status, prefix] of [
    ["ceci n'est pas du JSON", 400, "Failed to parse the request body as JSON: "],
    [makeEnvelope({ code: target.code, deviceId: "d", document: phoneDocument }).slice(0, 5000), 400, "Failed to parse the request body as JSON: "],
    [JSON.stringify({ code: target.code, device_id: "d", exported_at: "x" }), 422, "Failed to deserialize the JSON body into the target type: "],
  ]) {
    const reply = await post(target, body);
    assert.equal(reply.status, status, reply.text);
    assert.ok(reply.text.startsWith(prefix), reply.text);
  }
  await assertDialogStays("qr-box", first.code);
  assert.deepEqual(storedUploads(), {});
  assert.deepEqual((await app.invoke("import_revision")).value, "");

  // A good transfer stores one file.
  await bootstrap(target);
  const good = await upload(target, makeEnvelope({ code: target.code, deviceId: "phone-1", document: phoneDocument }));
  assert.equal(good.status, 200);
  await waitFor("the dialog done with the first code", () => pairingDialogState(app), {
    accept: (state) => !state.open || state.code !== first.code,
  });
  await closeDialog();
  const storedBefore = storedUploads();
  assert.deepEqual(Object.keys(storedBefore), [`${good.reply.packetId}-phone-1.json`]);
  const revisionBefore = (await app.invoke("import_revision")).value;
  await waitFor("the received inspection counted in the side menu", () => driver.executeScript("return document.querySelectorAll('.sidebar .nav span')[1]?.textContent"), {
    accept: (count) => count === "1",
  });

  // A second pairing: the phone connects, then overflows the limit and drops an upload halfway.
  await driver.findElement(By.css(".topbar .sync-header-button")).click();
  const second = await openPairingDialog(app);
  assert.notEqual(second.code, first.code);
  const target2 = await dialogLink("pairing-bad-02-second-code");
  await bootstrap(target2);
  await waitFor("the dialog showing the transfer", () => pairingDialogState(app), {
    accept: (state) => state.qrBoxClass === "qr-box qr-box-transferring",
  });
  const oversized = await postOversized(target2, SYNC_BODY_LIMIT + 1);
  assert.deepEqual(oversized, { status: 413, text: "Failed to buffer the request body: length limit exceeded" });
  await uploadHalfAndDisconnect(target2, makeEnvelope({ code: target2.code, deviceId: "phone-2", document: generateDocument({ sizeBytes: 2_000_000 }) }));
  await assertDialogStays("qr-box qr-box-transferring", second.code);
  await app.screenshot("pairing-bad-03-still-transferring");
  assert.deepEqual(storedUploads(), storedBefore);
  assert.equal((await app.invoke("import_revision")).value, revisionBefore);
  await closeDialog();

  // Without a default route the host cannot name its address: the dialog shows its notice.
  execFileSync("ip", ["route", "del", "default"]);
  try {
    await driver.findElement(By.css(".topbar .sync-header-button")).click();
    const failed = await openPairingDialog(app);
    assert.equal(failed.notice, PAIRING_FAILED_NOTICE);
    assert.equal(failed.qrBoxClass, null);
    await app.screenshot("pairing-bad-04-no-route-notice");
  } finally {
    execFileSync("ip", ["route", "add", "default", "via", "10.77.0.1", "dev", "e2e0"]);
  }
  await closeDialog();
  assert.deepEqual(storedUploads(), storedBefore);
  assert.equal(await driver.executeScript("return document.querySelectorAll('.sidebar .nav span')[1]?.textContent"), "1");
});
