// The phone simulator's own checks, against a small recording server on 127.0.0.1 (the real
// program is exercised by the end-to-end journeys).
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";

import {
  PhoneSyncError,
  generateDocument,
  makeEnvelope,
  makeJpegDataUrl,
  pairAndSync,
  parsePairingLink,
  parseSize,
} from "./phone_simulator.mjs";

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
