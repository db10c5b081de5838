// A stand-in for the companion phone application, for end-to-end runs and benchmarks: it reads
// a pairing link, fetches the desktop's document (GET /api/bootstrap) and uploads a generated
// document of a chosen size (POST /api/sync) the way the phone does. Node only, no packages.
//
// As a module:
//   import { pairAndSync, generateDocument, ... } from "./phone_simulator.mjs";
// As a program:
//   node tests/e2e/phone_simulator.mjs --link "edl://pair?host=10.77.0.2&port=38651&code=AB12CD34" \
//        [--size 5MB] [--device-id <uuid>] [--bootstrap-only]
//   prints one JSON line with what happened; exits 1 with the server's text when a step fails.

import http from "node:http";
import { randomUUID } from "node:crypto";
import { pathToFileURL } from "node:url";

// A 16 x 16 baseline JPEG (a warm gradient crossed by a dark diagonal).
export const TINY_JPEG_BASE64 =
  "/9j/4AAQSkZJRgABAQAAAQABAAD/2wCEABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19iZ2hnPk1xeXBkeFxlZ2MBERISGBUYLxoaL2NCOEJjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY//AABEIABAAEAMBEQACEQEDEQH/xAGiAAABBQEBAQEBAQAAAAAAAAAAAQIDBAUGBwgJCgsQAAIBAwMCBAMFBQQEAAABfQECAwAEEQUSITFBBhNRYQcicRQygZGhCCNCscEVUtHwJDNicoIJChYXGBkaJSYnKCkqNDU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6g4SFhoeIiYqSk5SVlpeYmZqio6Slpqeoqaqys7S1tre4ubrCw8TFxsfIycrS09TV1tfY2drh4uPk5ebn6Onq8fLz9PX29/j5+gEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoLEQACAQIEBAMEBwUEBAABAncAAQIDEQQFITEGEkFRB2FxEyIygQgUQpGhscEJIzNS8BVictEKFiQ04SXxFxgZGiYnKCkqNTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqCg4SFhoeIiYqSk5SVlpeYmZqio6Slpqeoqaqys7S1tre4ubrCw8TFxsfIycrS09TV1tfY2dri4+Tl5ufo6ery8/T19vf4+fr/2gAMAwEAAhEDEQA/AF3Npj4GWs2P1MR/w/z9edHQmXPNDAEEEHkEV0RRSZC7BgQQCDwQaiKMUyhuaxbAy1sT9Sh/w/z9dF7noWmf/9k=";

export const SYNC_PORT = 38651;
// The phone's own limits: connect and reply time for each request.
export const BOOTSTRAP_TIMEOUTS = { connectMs: 15_000, replyMs: 30_000 };
export const UPLOAD_TIMEOUTS = { connectMs: 20_000, replyMs: 120_000 };

// A reply outside 200-299: the phone shows `text` to its user.
export class PhoneSyncError extends Error {
  constructor(step, status, text) {
    super(`${step}: ${status} ${text}`);
    this.step = step;
    this.status = status;
    this.text = text;
  }
}

// "edl://pair?host=H&port=P&code=C" → { host, port, code }.
export function parsePairingLink(link) {
  const prefix = "edl://pair?";
  if (!link.startsWith(prefix)) throw new Error(`not a pairing link: ${link}`);
  const query = new URLSearchParams(link.slice(prefix.length));
  const host = query.get("host");
  const port = Number(query.get("port") ?? SYNC_PORT);
  const code = query.get("code");
  if (!host || !code || !Number.isInteger(port) || port <= 0 || port > 65535) {
    throw new Error(`incomplete pairing link: ${link}`);
  }
  return { host, port, code };
}

// What the phone does with a typed code: trimmed and upper-cased.
export function normalizeTypedCode(code) {
  return code.trim().toUpperCase();
}

const TINY_JPEG = Buffer.from(TINY_JPEG_BASE64, "base64");
const JPEG_DATA_URL_PREFIX = "data:image/jpeg;base64,";

// A valid JPEG of about `bytes` bytes: the tiny picture with comment segments after its start
// marker (a decoder skips them), as a data URL.
export function makeJpegDataUrl(bytes = TINY_JPEG.length) {
  const parts = [TINY_JPEG.subarray(0, 2)];
  let missing = Math.max(0, bytes - TINY_JPEG.length);
  while (missing >= 5) {
    const payload = Math.min(missing - 4, 65533);
    const segment = Buffer.alloc(4 + payload, 0x51);
    segment[0] = 0xff;
    segment[1] = 0xfe;
    segment.writeUInt16BE(payload + 2, 2);
    parts.push(segment);
    missing -= segment.length;
  }
  parts.push(TINY_JPEG.subarray(2));
  return JPEG_DATA_URL_PREFIX + Buffer.concat(parts).toString("base64");
}

const ROOMS = [
  ["Entrée", ["Murs", "Sol", "Plafond", "Porte", "Éclairage"]],
  ["Séjour", ["Murs", "Sol", "Plafond", "Fenêtres", "Radiateur", "Prises"]],
  ["Cuisine", ["Murs", "Sol", "Plafond", "Évier", "Plaques", "Placards"]],
  ["Chambre", ["Murs", "Sol", "Plafond", "Fenêtres", "Placard"]],
  ["Salle de bain", ["Murs", "Sol", "Plafond", "Lavabo", "Douche", "WC"]],
];
const GRADES = ["Neuf", "Très bon", "Bon", "Moyen", "Dégradé"];

function timestamp(ms) {
  return new Date(ms).toISOString();
}

function makeProperty(index, now) {
  return {
    id: randomUUID(),
    name: `Logement ${index + 1}`,
    address: `${index + 3} rue des Lilas, 69003 Lyon`,
    type: index % 2 === 0 ? "Appartement" : "Maison",
    surface: String(40 + index * 7),
    rooms: ROOMS.map(([name, items]) => ({ id: randomUUID(), name, items: [...items] })),
    createdAt: timestamp(now - 86_400_000 * (index + 2)),
    planPages: [],
  };
}

function makePhoto(dataUrl, now, n) {
  return { id: randomUUID(), name: `Photo ${n}`, dataUrl, createdAt: timestamp(now - n * 1000) };
}

function makeInspection(property, index, now) {
  const created = now - 3_600_000 * (index + 1);
  const observations = [];
  for (const room of property.rooms) {
    for (const item of room.items) {
      const n = observations.length;
      observations.push({
        id: randomUUID(),
        roomId: room.id,
        item,
        condition: GRADES[n % GRADES.length],
        comment: n % 3 === 0 ? "Légères traces d’usure" : "",
        photos: [],
        confirmed: true,
      });
    }
  }
  return {
    id: randomUUID(),
    propertyId: property.id,
    propertySnapshot: structuredClone(property),
    kind: "Entrée",
    date: timestamp(created).slice(0, 10),
    tenant: "Camille Martin",
    tenantFirstName: "Camille",
    tenantLastName: "Martin",
    ownerFirstName: "Alex",
    ownerLastName: "Durand",
    waterMeter: "01234",
    electricityMeter: "56789",
    rooms: structuredClone(property.rooms),
    observations,
    keys: [{ id: randomUUID(), name: "Porte d’entrée", quantity: 2, entryQuantity: 2 }],
    signatures: {},
    createdAt: timestamp(created),
    updatedAt: timestamp(created + 60_000),
    status: "Brouillon",
  };
}

// A phone's state document of about `sizeBytes` bytes once written as JSON (never less):
// `properties` dwellings, one inspection per dwelling and more as needed, and photos of about
// `photoBytes` bytes each (as JPEG, before base64) on their observations.
export function generateDocument({ sizeBytes = 200_000, properties = 2, photoBytes = 48_000, now = Date.now() } = {}) {
  const document = { properties: [], inspections: [] };
  for (let i = 0; i < properties; i++) document.properties.push(makeProperty(i, now));
  let size = JSON.stringify(document).length;
  const photo = makeJpegDataUrl(photoBytes);
  let photoCount = 0;
  while (size < sizeBytes) {
    const property = document.properties[document.inspections.length % properties];
    const inspection = makeInspection(property, document.inspections.length, now);
    document.inspections.push(inspection);
    size += JSON.stringify(inspection).length + 1;
    for (const observation of inspection.observations) {
      if (size >= sizeBytes) break;
      // The last photo is cut to size so that the document ends close to the target.
      const room = sizeBytes - size;
      const dataUrl = room >= photo.length + 200 ? photo : makeJpegDataUrl(Math.max(0, Math.floor((room - 200) * 0.75)));
      const added = makePhoto(dataUrl, now, ++photoCount);
      observation.photos.push(added);
      size += JSON.stringify(added).length + (observation.photos.length > 1 ? 1 : 0);
    }
  }
  return document;
}

// The upload body: members in the phone's order, the document carrying a fresh packet id.
export function makeEnvelope({ code, deviceId, document, exportedAt = new Date().toISOString(), packetId = randomUUID() }) {
  return JSON.stringify({
    code,
    device_id: deviceId,
    exported_at: exportedAt,
    data: { ...document, packetId },
  });
}

function request({ host, port, method, path, headers = {}, body, timeouts }) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host, port, method, path, headers, agent: false });
    const connectTimer = setTimeout(() => req.destroy(new Error("connect timed out")), timeouts.connectMs);
    let replyTimer;
    req.on("socket", (socket) => {
      socket.once("connect", () => {
        clearTimeout(connectTimer);
        replyTimer = setTimeout(() => req.destroy(new Error("reply timed out")), timeouts.replyMs);
      });
    });
    req.on("response", (res) => {
      const chunks = [];
      res.on("data", (chunk) => chunks.push(chunk));
      res.on("end", () => {
        clearTimeout(connectTimer);
        clearTimeout(replyTimer);
        resolve({ status: res.statusCode, headers: res.headers, text: Buffer.concat(chunks).toString("utf8") });
      });
      res.on("error", reject);
    });
    req.on("error", (error) => {
      clearTimeout(connectTimer);
      clearTimeout(replyTimer);
      reject(error);
    });
    req.end(body);
  });
}

function checkStatus(step, reply) {
  if (reply.status < 200 || reply.status > 299) throw new PhoneSyncError(step, reply.status, reply.text);
  return reply;
}

// GET /api/bootstrap with the code → the desktop's document (the reply's `data`).
export async function bootstrap({ host, port, code }, { timeouts = BOOTSTRAP_TIMEOUTS } = {}) {
  const reply = checkStatus(
    "bootstrap",
    await request({ host, port, method: "GET", path: `/api/bootstrap?code=${encodeURIComponent(code)}`, timeouts }),
  );
  return { status: reply.status, bytes: Buffer.byteLength(reply.text), data: JSON.parse(reply.text).data };
}

// POST /api/sync with the envelope text → the reply ({ packetId, received }).
export async function upload({ host, port }, envelope, { timeouts = UPLOAD_TIMEOUTS } = {}) {
  const body = Buffer.from(envelope, "utf8");
  const reply = checkStatus(
    "upload",
    await request({
      host,
      port,
      method: "POST",
      path: "/api/sync",
      headers: { "Content-Type": "application/json", "Content-Length": body.length },
      body,
      timeouts,
    }),
  );
  return { status: reply.status, bytes: body.length, reply: JSON.parse(reply.text) };
}

// The phone's whole exchange: bootstrap, then at once the upload with the same code.
export async function pairAndSync(link, { sizeBytes, deviceId = randomUUID(), photoBytes, bootstrapOnly = false } = {}) {
  const target = parsePairingLink(link);
  const fetched = await bootstrap(target);
  if (bootstrapOnly) return { target, bootstrap: fetched };
  const document = generateDocument({ sizeBytes, photoBytes });
  const packetId = randomUUID();
  const envelope = makeEnvelope({ code: target.code, deviceId, document, packetId });
  const sent = await upload(target, envelope);
  return { target, bootstrap: fetched, upload: sent, packetId, deviceId, fileName: `${packetId}-${deviceId}.json` };
}

// "5MB", "250MiB", "1200" → bytes.
export function parseSize(text) {
  const match = /^(\d+(?:\.\d+)?)\s*(|k|kb|kib|m|mb|mib)$/i.exec(text.trim());
  if (!match) throw new Error(`not a size: ${text}`);
  const units = { "": 1, k: 1e3, kb: 1e3, kib: 1024, m: 1e6, mb: 1e6, mib: 1048576 };
  return Math.round(Number(match[1]) * units[match[2].toLowerCase()]);
}

async function main(argv) {
  const options = { link: undefined, size: "200kB", deviceId: undefined, bootstrapOnly: false };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === "--link") options.link = argv[++i];
    else if (arg === "--size") options.size = argv[++i];
    else if (arg === "--device-id") options.deviceId = argv[++i];
    else if (arg === "--bootstrap-only") options.bootstrapOnly = true;
    else throw new Error(`unknown argument: ${arg}`);
  }
  if (!options.link) throw new Error("usage: phone_simulator.mjs --link <edl://pair?...> [--size 5MB] [--device-id <uuid>] [--bootstrap-only]");
  const result = await pairAndSync(options.link, {
    sizeBytes: parseSize(options.size),
    deviceId: options.deviceId,
    bootstrapOnly: options.bootstrapOnly,
  });
  const summary = {
    host: result.target.host,
    port: result.target.port,
    bootstrapBytes: result.bootstrap.bytes,
    bootstrapProperties: Array.isArray(result.bootstrap.data?.properties) ? result.bootstrap.data.properties.length : null,
  };
  if (result.upload) {
    Object.assign(summary, {
      uploadBytes: result.upload.bytes,
      reply: result.upload.reply,
      fileName: result.fileName,
    });
  }
  console.log(JSON.stringify(summary));
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  main(process.argv.slice(2)).catch((error) => {
    console.error(error instanceof PhoneSyncError ? `${error.status} ${error.text}` : error.message);
    process.exit(1);
  });
}
