// Received inspections for the report journeys and benchmarks: one dwelling with an "Entrée"
// and its "Sortie" (both finished and signed) and a draft, written as an upload file (an
// ImportPacket) into the imports folder before the program starts.
import { mkdirSync, writeFileSync } from "node:fs";
import { randomUUID } from "node:crypto";
import { deflateSync } from "node:zlib";
import path from "node:path";
import { TINY_JPEG_BASE64 } from "./phone_simulator.mjs";
import { userFolders } from "./window.mjs";

export const JPEG_DATA_URL = "data:image/jpeg;base64," + TINY_JPEG_BASE64;

function crc32(bytes) {
  let crc = -1;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ -1) >>> 0;
}

function pngChunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** An RGB PNG, light grey with a dark stroke, like a drawn signature. */
export function signaturePngDataUrl(width = 120, height = 40) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = [];
  for (let y = 0; y < height; y++) {
    rows.push(0);
    for (let x = 0; x < width; x++) {
      const ink = Math.abs(y - height / 2 - Math.sin(x / 9) * (height / 3)) < 2;
      rows.push(...(ink ? [30, 40, 60] : [250, 250, 250]));
    }
  }
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk("IHDR", header),
    pngChunk("IDAT", deflateSync(Buffer.from(rows))),
    pngChunk("IEND", Buffer.alloc(0)),
  ]);
  return "data:image/png;base64," + png.toString("base64");
}

export const IDS = {
  property: "5b0a2f4e-1c3d-4e5f-8a9b-0c1d2e3f4a5b",
  entry: "e17a0001-2b3c-4d5e-8f60-718293a4b5c6",
  exit: "5e7a0002-2b3c-4d5e-8f60-718293a4b5c6",
  draft: "d7af0003-2b3c-4d5e-8f60-718293a4b5c6",
  kitchen: "c0000001-0000-4000-8000-000000000001",
  bedroom: "c0000002-0000-4000-8000-000000000002",
};

const at = (day, time = "09:30:00") => `2025-${day}T${time}.000Z`;

function placed(x, y, roomId, page = 0) {
  return { x, y, roomId, page, pageAspectRatio: 1.414, confirmed: true, calibrationVersion: 3 };
}

function photo(id, dataUrl, planPosition) {
  return {
    id,
    name: `Photo ${id}`,
    dataUrl,
    createdAt: at("07-01"),
    location: { latitude: 45.75 + id.length * 1e-5, longitude: 4.85, accuracy: 4 },
    ...(planPosition ? { planPosition } : {}),
  };
}

export function dwelling({ planPages = [JPEG_DATA_URL] } = {}) {
  return {
    id: IDS.property,
    name: "Appartement Gambetta",
    address: "12 rue Gambetta, 69007 Lyon",
    type: "Appartement",
    surface: "48",
    rooms: [
      { id: IDS.kitchen, name: "Cuisine", items: ["Sol", "Murs", "Évier"] },
      { id: IDS.bedroom, name: "Chambre", items: ["Sol", "Fenêtre"] },
    ],
    createdAt: at("01-02"),
    planPages,
  };
}

function observation(id, roomId, item, condition, extra = {}) {
  return { id, roomId, item, condition, comment: "", photos: [], confirmed: true, ...extra };
}

function inspection(property, extra) {
  const signature = signaturePngDataUrl();
  return {
    propertyId: property.id,
    propertySnapshot: property,
    tenant: "Camille Martin",
    tenantFirstName: "Camille",
    tenantLastName: "Martin",
    ownerFirstName: "Alex",
    ownerLastName: "Durand",
    waterMeter: "01234",
    electricityMeter: "56789",
    rooms: property.rooms,
    keys: [{ id: randomUUID(), name: "Clé de porte d’entrée", quantity: 2 }],
    signatures: { owner: { name: "Alex Durand", dataUrl: signature }, tenant: { name: "Camille Martin", dataUrl: signature } },
    status: "Terminé",
    ...extra,
  };
}

/**
 * The dwelling, its finished "Entrée", its finished "Sortie" (a changed element, photos on the
 * plan, a water-meter photo) and a draft "Sortie". `photoDataUrls` replaces the exit's photos
 * (one observation photo each, spread over the plan pages), for the benchmarks.
 */
export function reportDocument({ planPages, photoDataUrls } = {}) {
  const property = dwelling({ planPages });
  const entry = inspection(property, {
    id: IDS.entry,
    kind: "Entrée",
    date: "2025-01-15",
    observations: [
      observation("e1", IDS.kitchen, "Sol", "Bon"),
      observation("e2", IDS.kitchen, "Murs", "Très bon"),
      observation("e3", IDS.bedroom, "Fenêtre", "Bon"),
    ],
    createdAt: at("01-15"),
    updatedAt: at("01-15", "10:00:00"),
  });
  const pageCount = Math.max(1, (planPages ?? [1]).length);
  const observations = photoDataUrls
    ? photoDataUrls.map((dataUrl, n) =>
        observation(`x${n}`, n % 2 ? IDS.bedroom : IDS.kitchen, `Élément ${n + 1}`, ["Bon", "Moyen", "Dégradé"][n % 3], {
          comment: n % 4 === 0 ? "Traces d’usure légères" : "",
          photos: [photo(`b${n}`, dataUrl, placed(((n * 37) % 90) / 100 + 0.05, ((n * 53) % 90) / 100 + 0.05, IDS.kitchen, n % pageCount))],
        }),
      )
    : [
        observation("x1", IDS.kitchen, "Sol", "Bon", { photos: [photo("p1", JPEG_DATA_URL, placed(0.3, 0.4, IDS.kitchen))] }),
        observation("x2", IDS.kitchen, "Murs", "Dégradé", { comment: "Trous de chevilles", photos: [photo("p2", JPEG_DATA_URL)] }),
        observation("x3", IDS.bedroom, "Fenêtre", "Bon", { photos: [photo("p3", JPEG_DATA_URL, placed(0.7, 0.6, IDS.bedroom))] }),
      ];
  const exit = inspection(property, {
    id: IDS.exit,
    kind: "Sortie",
    date: "2025-07-01",
    comparedTo: IDS.entry,
    observations,
    meterPhotos: { water: [photo("m1", JPEG_DATA_URL, placed(0.5, 0.2, "compteurs"))] },
    keys: [{ id: randomUUID(), name: "Clé de porte d’entrée", quantity: 1, entryQuantity: 2 }],
    createdAt: at("07-01"),
    updatedAt: at("07-01", "10:00:00"),
  });
  const draft = inspection(property, {
    id: IDS.draft,
    kind: "Sortie",
    date: "2025-08-01",
    observations: [observation("d1", IDS.kitchen, "Sol", "Non vérifié", { confirmed: false })],
    signatures: {},
    status: "Brouillon",
    createdAt: at("08-01"),
    updatedAt: at("08-01", "10:00:00"),
  });
  return { properties: [property], inspections: [exit, entry, draft] };
}

/** Writes a document as one upload file of the imports folder under `home`; returns its path. */
export function placeUpload(home, document, { deviceId = randomUUID(), packetId = randomUUID() } = {}) {
  const imports = path.join(userFolders(home).appData, "imports");
  mkdirSync(imports, { recursive: true });
  const file = path.join(imports, `${packetId}-${deviceId}.json`);
  writeFileSync(file, JSON.stringify({ data: { ...document, packetId }, exportedAt: new Date().toISOString() }));
  return file;
}
