// The phone simulator's own checks, against a small recording server on 127.0.0.1 (the real
// program is exercised by the end-to-end journeys).
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";

import { PhoneSyncError, makeEnvelope, pairAndSync, parsePairingLink, parseSize } from "../../harness/phone_simulator.mjs";
import { generateDocument, makeJpegDataUrl, makePngDataUrl, visitDwelling } from "../../harness/fixtures.mjs";
import { inflateSync } from "node:zlib";

// Walks the JPEG's marker segments up to the scan; returns the markers seen.
function jpegMarkers(bytes) {
  assert.equal(bytes[0], 0xff);
  assert.equal(bytes[1], 0xd8);
  assert.equal(bytes[bytes.length - 2], 0xff);
  assert.equal(bytes[bytes.length - 1], 0xd9);
  const markers = [];
  let at = 2;
  for (;;) {
    assert.equal(bytes[at], 0xff, `marker expected at ${at}`);
    const marker = bytes[at + 1];
    markers.push(marker);
    const length = bytes.readUInt16BE(at + 2);
    at += 2 + length;
    if (marker === 0xda) return markers;
    assert.ok(at < bytes.length);
  }
}

function decodeDataUrl(dataUrl) {
  assert.ok(dataUrl.startsWith("data:image/jpeg;base64,"));
  return Buffer.from(dataUrl.slice("data:image/jpeg;base64,".length), "base64");
}

test("reads the pairing link", () => {
  assert.deepEqual(parsePairingLink("edl://pair?host=10.77.0.2&port=38651&code=AB12CD34"), {
    host: "10.77.0.2",
    port: 38651,
    code: "AB12CD34",
  });
  for (const bad of ["http://x", "edl://pair?host=1.2.3.4&port=38651", "edl://pair?host=1.2.3.4&port=0&code=A"]) {
    assert.throws(() => parsePairingLink(bad));
  }
});

test("makes valid JPEG data URLs of the size asked", () => {
  for (const size of [0, 671, 700, 5000, 70_000, 200_001]) {
    const bytes = decodeDataUrl(makeJpegDataUrl(size));
    const markers = jpegMarkers(bytes);
    assert.ok(markers.includes(0xc0) && markers.includes(0xc4) && markers.includes(0xdb));
    assert.ok(Math.abs(bytes.length - Math.max(size, 671)) < 5, `${bytes.length} for ${size}`);
  }
});

test("generates a document of about the chosen size with consistent records", () => {
  for (const target of [10_000, 300_000, 2_000_000]) {
    const document = generateDocument({ sizeBytes: target, photoBytes: 20_000 });
    const size = JSON.stringify(document).length;
    assert.ok(size >= target && size < target + 30_000, `${size} for ${target}`);
    assert.ok(document.properties.length > 0 && document.inspections.length > 0);
    for (const inspection of document.inspections) {
      const property = document.properties.find((p) => p.id === inspection.propertyId);
      assert.ok(property);
      const roomIds = new Set(inspection.rooms.map((room) => room.id));
      for (const observation of inspection.observations) {
        assert.ok(roomIds.has(observation.roomId));
        for (const photo of observation.photos) jpegMarkers(decodeDataUrl(photo.dataUrl));
      }
      assert.match(inspection.updatedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    }
  }
});

test("makes a PNG whose chunks, size and pixels decode", () => {
  const bytes = Buffer.from(makePngDataUrl(40, 20).slice("data:image/png;base64,".length), "base64");
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  assert.equal(bytes.toString("ascii", 12, 16), "IHDR");
  assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [40, 20]);
  const idatLength = bytes.readUInt32BE(33);
  assert.equal(bytes.toString("ascii", 37, 41), "IDAT");
  const rows = inflateSync(bytes.subarray(41, 41 + idatLength));
  assert.equal(rows.length, (1 + 40 * 3) * 20);
  const pixels = (row) => rows.subarray(row * 121 + 1, (row + 1) * 121);
  assert.ok([...Array(20).keys()].some((row) => pixels(row).includes(30)), "the stroke is drawn");
  assert.ok(pixels(0).every((byte) => byte === 250), "the paper is light grey");
});

test("visits a dwelling: a signed entry and an exit compared with it, photos placed on the plan", () => {
  const dwelling = {
    id: "d1",
    name: "Appartement Foch",
    rooms: [
      { id: "r1", name: "Séjour", items: ["Murs", "Sol", "Plafond"] },
      { id: "r2", name: "Cuisine", items: ["Évier", "Sol"] },
    ],
    planPages: ["data:image/jpeg;base64,AA=="],
  };
  const desktop = { properties: [dwelling, { id: "d2", name: "Autre", rooms: [] }], inspections: [] };
  const phone = visitDwelling(desktop, "d1", { photos: 5, photoBytes: 2000 });
  assert.deepEqual(phone.properties, desktop.properties);
  const [exit, entry] = phone.inspections;
  assert.deepEqual([exit.kind, entry.kind], ["Sortie", "Entrée"]);
  assert.equal(exit.comparedTo, entry.id);
  assert.equal(entry.comparedTo, undefined);
  assert.ok(entry.date < exit.date);
  for (const inspection of phone.inspections) {
    assert.equal(inspection.propertyId, "d1");
    assert.equal(inspection.status, "Terminé");
    assert.deepEqual(
      inspection.observations.map((o) => [o.roomId, o.item]),
      [["r1", "Murs"], ["r1", "Sol"], ["r1", "Plafond"], ["r2", "Évier"], ["r2", "Sol"]],
    );
    assert.equal(inspection.signatures.owner.name, "Bailleur");
    assert.equal(inspection.signatures.tenant.name, "Locataire");
    assert.match(inspection.signatures.tenant.dataUrl, /^data:image\/png;base64,/);
    assert.equal(inspection.meterPhotos.water.length, 1);
    assert.equal(inspection.meterPhotos.electricity.length, 1);
  }
  const placed = phone.inspections.flatMap((i) => i.observations.flatMap((o) => o.photos.map((p) => [o.roomId, p])));
  assert.equal(placed.length, 5);
  for (const [roomId, photo] of placed) {
    jpegMarkers(decodeDataUrl(photo.dataUrl));
    const { x, y, page, confirmed } = photo.planPosition;
    assert.equal(photo.planPosition.roomId, roomId);
    assert.ok(x > 0 && x < 1 && y > 0 && y < 1 && page === 0 && confirmed === true);
  }
  const changed = exit.observations.filter((o, k) => o.condition !== entry.observations[k].condition);
  assert.ok(changed.length > 0 && changed.length < exit.observations.length);
  assert.throws(() => visitDwelling(desktop, "missing"));
});

test("writes the envelope members in the phone's order with a fresh packet id", () => {
  const text = makeEnvelope({ code: "AB12CD34", deviceId: "dev", document: { properties: [], inspections: [] } });
  const envelope = JSON.parse(text);
  assert.deepEqual(Object.keys(envelope), ["code", "device_id", "exported_at", "data"]);
  assert.match(envelope.data.packetId, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.match(envelope.exported_at, /Z$/);
});

test("reads sizes", () => {
  assert.equal(parseSize("250MiB"), 262_144_000);
  assert.equal(parseSize("5MB"), 5_000_000);
  assert.equal(parseSize("1200"), 1200);
  assert.throws(() => parseSize("big"));
});

// A server that answers like the desktop and records what it received.
async function withRecordingServer(answer, run) {
  const received = [];
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => {
      const request = { method: req.method, url: req.url, headers: req.headers, body: Buffer.concat(chunks).toString() };
      received.push(request);
      const [status, body] = answer(request);
      res.writeHead(status, { "content-type": status === 200 ? "application/json" : "text/plain; charset=utf-8" });
      res.end(body);
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  try {
    return await run(server.address().port, received);
  } finally {
    await new Promise((resolve) => server.close(resolve));
  }
}

test("bootstraps, then uploads with the same code", async () => {
  await withRecordingServer(
    (request) =>
      request.method === "GET"
        ? [200, JSON.stringify({ data: { inspections: [], properties: [{ id: "p" }] } })]
        : [200, JSON.stringify({ packetId: JSON.parse(request.body).data.packetId, received: true })],
    async (port, received) => {
      const result = await pairAndSync(`edl://pair?host=127.0.0.1&port=${port}&code=A+B/C`, {
        sizeBytes: 50_000,
        deviceId: "1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed",
      });
      assert.equal(received.length, 2);
      assert.equal(received[0].method, "GET");
      assert.equal(received[0].url, "/api/bootstrap?code=A%20B%2FC");
      assert.equal(received[1].method, "POST");
      assert.equal(received[1].url, "/api/sync");
      assert.equal(received[1].headers["content-type"], "application/json");
      const envelope = JSON.parse(received[1].body);
      assert.equal(envelope.code, "A B/C");
      assert.equal(envelope.device_id, "1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed");
      assert.ok(received[1].body.length >= 50_000);
      assert.deepEqual(result.bootstrap.data.properties, [{ id: "p" }]);
      assert.deepEqual(result.upload.reply, { packetId: envelope.data.packetId, received: true });
      assert.equal(result.fileName, `${envelope.data.packetId}-${envelope.device_id}.json`);
    },
  );
});

test("fails with the server's text on a status outside 200-299", async () => {
  await withRecordingServer(
    () => [401, "Code de jumelage invalide"],
    async (port, received) => {
      await assert.rejects(pairAndSync(`edl://pair?host=127.0.0.1&port=${port}&code=X`), (error) => {
        assert.ok(error instanceof PhoneSyncError);
        assert.equal(error.step, "bootstrap");
        assert.equal(error.status, 401);
        assert.equal(error.text, "Code de jumelage invalide");
        return true;
      });
      assert.equal(received.length, 1);
    },
  );
});
