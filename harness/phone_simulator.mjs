// A stand-in for the companion phone application, for end-to-end runs and benchmarks: it reads
// a pairing link, fetches the desktop's document (GET /api/bootstrap) and uploads a generated
// document of a chosen size (POST /api/sync) the way the phone does. Node only, no packages.
//
// It can also read the link from a picture of the desktop's screen (zbarimg of zbar-tools) and
// visit a dwelling of the desktop's document: an entry and an exit, finished and signed.
//
// As a module:
//   import { pairAndSync, generateDocument, readPairingLinkFromImage, visitDwelling, ... } from "./phone_simulator.mjs";
// As a program:
//   node harness/phone_simulator.mjs (--link "edl://pair?host=10.77.0.2&port=38651&code=AB12CD34" | --screenshot shot.png) \
//        [--size 5MB] [--device-id <uuid>] [--bootstrap-only]
//   prints one JSON line with what happened; exits 1 with the server's text when a step fails.

import http from "node:http";
import { execFile } from "node:child_process";
import { randomUUID } from "node:crypto";
import { promisify } from "node:util";
import { pathToFileURL } from "node:url";
import { crc32, deflateSync } from "node:zlib";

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

// The pairing link of the one QR code in a picture (PNG screenshot), read the way the phone's
// camera does; fails when the picture holds no pairing link or more than one.
export async function readPairingLinkFromImage(file) {
  let stdout = "";
  try {
    ({ stdout } = await promisify(execFile)("zbarimg", ["--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", file]));
  } catch (error) {
    // zbarimg exits with 4 when it finds no code
    throw new Error(`no QR code in ${file}: ${error.stderr || error.message}`);
  }
  const links = stdout.split("\n").filter((line) => line.startsWith("edl://pair?"));
  if (links.length !== 1) throw new Error(`expected one pairing link in ${file}, read: ${JSON.stringify(stdout)}`);
  return links[0];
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

// An opaque PNG of `width` × `height`: a white canvas crossed by one dark stroke, as a data URL
// (a signature stands for the drawing on the phone's canvas).
export function makePngDataUrl(width = 200, height = 84) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, "ascii");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 0; // greyscale
  const rows = Buffer.alloc((width + 1) * height, 0xff);
  for (let y = 0; y < height; y++) {
    rows[y * (width + 1)] = 0; // filter: none
    const x = Math.round((y / height) * (width - 1) * 0.8 + width * 0.1);
    for (let dx = -2; dx <= 2; dx++) rows[y * (width + 1) + 1 + Math.min(width - 1, Math.max(0, x + dx))] = 0x20;
  }
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
  return "data:image/png;base64," + png.toString("base64");
}

// The phone's visit of one dwelling of the desktop's document: an "Entrée" and then a "Sortie"
// compared with it, both finished and signed by both parties, with meter readings and photos,
// keys, and `photos` photos (of about `photoBytes` bytes each) spread over the observations and
// placed on the dwelling's plan when it has one. Some exit conditions differ from the entry's.
// Returns the phone's whole document: the desktop's dwellings and the two inspections.
export function visitDwelling(desktopDocument, propertyId, { photos = 6, photoBytes = 20_000, now = Date.now() } = {}) {
  const dwelling = desktopDocument.properties.find((property) => property.id === propertyId);
  if (!dwelling) throw new Error(`no dwelling ${propertyId} in the desktop's document`);
  const hasPlan = (dwelling.planPages?.length ?? 0) > 0 || Boolean(dwelling.planDataUrl);
  const photoUrl = makeJpegDataUrl(photoBytes);
  const signature = makePngDataUrl();
  let photoNumber = 0;
  const photo = (at, roomId) => {
    const n = ++photoNumber;
    const taken = makePhoto(photoUrl, at, n);
    taken.location = { latitude: 45.76 + n * 1e-5, longitude: 4.84 + n * 1e-5, accuracy: 6 };
    if (hasPlan && roomId) {
      taken.planPosition = {
        x: 0.15 + ((n * 0.17) % 0.7),
        y: 0.2 + ((n * 0.29) % 0.6),
        roomId,
        page: 0,
        pageAspectRatio: 1.4,
        confirmed: true,
        calibrationVersion: 3,
      };
    }
    return taken;
  };
  const visit = (kind, at, index) => {
    const observations = [];
    for (const room of dwelling.rooms) {
      for (const item of room.items) {
        const n = observations.length;
        const grade = kind === "Entrée" ? GRADES[n % 3] : GRADES[(n % 3) + (n % 2)];
        observations.push({ id: randomUUID(), roomId: room.id, item, condition: grade, comment: "", photos: [], confirmed: true });
      }
    }
    const share = Math.floor(photos / 2) + (index === 0 ? photos % 2 : 0);
    for (let k = 0; k < share && observations.length > 0; k++) {
      const observation = observations[(k * 3) % observations.length];
      observation.photos.push(photo(at, observation.roomId));
      observation.comment = kind === "Entrée" ? "Bon état général" : "Rayure visible près de la porte";
    }
    const date = timestamp(at).slice(0, 10);
    return {
      id: randomUUID(),
      propertyId: dwelling.id,
      propertySnapshot: structuredClone(dwelling),
      kind,
      date,
      tenant: "Camille Martin",
      tenantFirstName: "Camille",
      tenantLastName: "Martin",
      ownerFirstName: "Alex",
      ownerLastName: "Durand",
      waterMeter: kind === "Entrée" ? "01234" : "01311",
      electricityMeter: kind === "Entrée" ? "56789" : "57120",
      rooms: structuredClone(dwelling.rooms),
      observations,
      keys: [{ id: randomUUID(), name: "Porte d’entrée", quantity: 2, entryQuantity: 2 }],
      signatures: { owner: { name: "Bailleur", dataUrl: signature }, tenant: { name: "Locataire", dataUrl: signature } },
      createdAt: timestamp(at - 3_600_000),
      updatedAt: timestamp(at),
      status: "Terminé",
      meterPhotos: { water: [photo(at)], electricity: [photo(at)] },
    };
  };
  const entry = visit("Entrée", now - 30 * 86_400_000, 0);
  const exit = { ...visit("Sortie", now, 1), comparedTo: entry.id };
  return { properties: structuredClone(desktopDocument.properties), inspections: [exit, entry] };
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
  const options = { link: undefined, screenshot: undefined, size: "200kB", deviceId: undefined, bootstrapOnly: false };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === "--link") options.link = argv[++i];
    else if (arg === "--screenshot") options.screenshot = argv[++i];
    else if (arg === "--size") options.size = argv[++i];
    else if (arg === "--device-id") options.deviceId = argv[++i];
    else if (arg === "--bootstrap-only") options.bootstrapOnly = true;
    else throw new Error(`unknown argument: ${arg}`);
  }
  if (options.screenshot) options.link = await readPairingLinkFromImage(options.screenshot);
  if (!options.link) {
    throw new Error("usage: phone_simulator.mjs (--link <edl://pair?...> | --screenshot <png>) [--size 5MB] [--device-id <uuid>] [--bootstrap-only]");
  }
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
