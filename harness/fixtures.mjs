// The data of the journeys, the benchmarks and the page's report tests: small real images (JPEG,
// PNG), the documents a phone sends (generated to a size, or one dwelling visited), and the
// received inspections of the report journeys written as an upload file. Node only, no packages.
import { mkdirSync, writeFileSync } from "node:fs";
import { randomUUID } from "node:crypto";
import path from "node:path";
import { crc32, deflateSync } from "node:zlib";
import { userFolders } from "./window.mjs";

// A 16 x 16 baseline JPEG (a warm gradient crossed by a dark diagonal).
export const TINY_JPEG_BASE64 =
  "/9j/4AAQSkZJRgABAQAAAQABAAD/2wCEABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19iZ2hnPk1xeXBkeFxlZ2MBERISGBUYLxoaL2NCOEJjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY//AABEIABAAEAMBEQACEQEDEQH/xAGiAAABBQEBAQEBAQAAAAAAAAAAAQIDBAUGBwgJCgsQAAIBAwMCBAMFBQQEAAABfQECAwAEEQUSITFBBhNRYQcicRQygZGhCCNCscEVUtHwJDNicoIJChYXGBkaJSYnKCkqNDU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6g4SFhoeIiYqSk5SVlpeYmZqio6Slpqeoqaqys7S1tre4ubrCw8TFxsfIycrS09TV1tfY2drh4uPk5ebn6Onq8fLz9PX29/j5+gEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoLEQACAQIEBAMEBwUEBAABAncAAQIDEQQFITEGEkFRB2FxEyIygQgUQpGhscEJIzNS8BVictEKFiQ04SXxFxgZGiYnKCkqNTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqCg4SFhoeIiYqSk5SVlpeYmZqio6Slpqeoqaqys7S1tre4ubrCw8TFxsfIycrS09TV1tfY2dri4+Tl5ufo6ery8/T19vf4+fr/2gAMAwEAAhEDEQA/AF3Npj4GWs2P1MR/w/z9edHQmXPNDAEEEHkEV0RRSZC7BgQQCDwQaiKMUyhuaxbAy1sT9Sh/w/z9dF7noWmf/9k=";


export const JPEG_DATA_URL = "data:image/jpeg;base64," + TINY_JPEG_BASE64;

function pngChunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
  return Buffer.concat([head, data, crc]);
}

/** A PNG file of `width` × `height` RGB pixels (`rgb`, row by row, 3 bytes each). */
export function encodePng(width, height, rgb) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8 bits, RGB
  const rows = Buffer.alloc(height * (1 + width * 3)); // each row: filter "none", then its pixels
  for (let y = 0; y < height; y++) rgb.copy(rows, y * (1 + width * 3) + 1, y * width * 3, (y + 1) * width * 3);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk("IHDR", header),
    pngChunk("IDAT", deflateSync(rows)),
    pngChunk("IEND", Buffer.alloc(0)),
  ]);
}

/** An RGB PNG of `width` × `height`, light grey with a dark wavy stroke, like a drawn signature, as a data URL. */
export function makePngDataUrl(width = 200, height = 84) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const ink = Math.abs(y - height / 2 - Math.sin(x / 9) * (height / 3)) < 2;
      rgb.set(ink ? [30, 40, 60] : [250, 250, 250], (y * width + x) * 3);
    }
  }
  return "data:image/png;base64," + encodePng(width, height, rgb).toString("base64");
}

/** The fields that every inspection here shares: its dwelling, the same two parties, the entry's meters. */
function inspectionOf(property, fields) {
  return {
    propertyId: property.id,
    propertySnapshot: structuredClone(property),
    tenant: "Camille Martin",
    tenantFirstName: "Camille",
    tenantLastName: "Martin",
    ownerFirstName: "Alex",
    ownerLastName: "Durand",
    waterMeter: "01234",
    electricityMeter: "56789",
    rooms: structuredClone(property.rooms),
    ...fields,
  };
}

const TINY_JPEG = Buffer.from(TINY_JPEG_BASE64, "base64");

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
  return "data:image/jpeg;base64," + Buffer.concat(parts).toString("base64");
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
  return inspectionOf(property, {
    id: randomUUID(),
    kind: "Entrée",
    date: timestamp(created).slice(0, 10),
    observations,
    keys: [{ id: randomUUID(), name: "Porte d’entrée", quantity: 2, entryQuantity: 2 }],
    signatures: {},
    createdAt: timestamp(created),
    updatedAt: timestamp(created + 60_000),
    status: "Brouillon",
  });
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
    return inspectionOf(dwelling, {
      id: randomUUID(),
      kind,
      date,
      waterMeter: kind === "Entrée" ? "01234" : "01311",
      electricityMeter: kind === "Entrée" ? "56789" : "57120",
      observations,
      keys: [{ id: randomUUID(), name: "Porte d’entrée", quantity: 2, entryQuantity: 2 }],
      signatures: { owner: { name: "Bailleur", dataUrl: signature }, tenant: { name: "Locataire", dataUrl: signature } },
      createdAt: timestamp(at - 3_600_000),
      updatedAt: timestamp(at),
      status: "Terminé",
      meterPhotos: { water: [photo(at)], electricity: [photo(at)] },
    });
  };
  const entry = visit("Entrée", now - 30 * 86_400_000, 0);
  const exit = { ...visit("Sortie", now, 1), comparedTo: entry.id };
  return { properties: structuredClone(desktopDocument.properties), inspections: [exit, entry] };
}

// The report journeys' dwelling and inspections.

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

function reportPhoto(id, dataUrl, planPosition) {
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
  const signature = makePngDataUrl(120, 40);
  return inspectionOf(property, {
    keys: [{ id: randomUUID(), name: "Clé de porte d’entrée", quantity: 2 }],
    signatures: { owner: { name: "Alex Durand", dataUrl: signature }, tenant: { name: "Camille Martin", dataUrl: signature } },
    status: "Terminé",
    ...extra,
  });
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
          photos: [reportPhoto(`b${n}`, dataUrl, placed(((n * 37) % 90) / 100 + 0.05, ((n * 53) % 90) / 100 + 0.05, IDS.kitchen, n % pageCount))],
        }),
      )
    : [
        observation("x1", IDS.kitchen, "Sol", "Bon", { photos: [reportPhoto("p1", JPEG_DATA_URL, placed(0.3, 0.4, IDS.kitchen))] }),
        observation("x2", IDS.kitchen, "Murs", "Dégradé", { comment: "Trous de chevilles", photos: [reportPhoto("p2", JPEG_DATA_URL)] }),
        observation("x3", IDS.bedroom, "Fenêtre", "Bon", { photos: [reportPhoto("p3", JPEG_DATA_URL, placed(0.7, 0.6, IDS.bedroom))] }),
      ];
  const exit = inspection(property, {
    id: IDS.exit,
    kind: "Sortie",
    date: "2025-07-01",
    comparedTo: IDS.entry,
    observations,
    meterPhotos: { water: [reportPhoto("m1", JPEG_DATA_URL, placed(0.5, 0.2, "compteurs"))] },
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
