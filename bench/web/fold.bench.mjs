// Folding received uploads and rebuilding a calibration: timings printed, nothing asserted.
// Run from the repository root:  node bench/web/fold.bench.mjs
//
// The document layer is bundled from web/document with rolldown (Vite's bundler) into a
// temporary folder, so the figures are those of plain JavaScript as the page runs it.

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { build } from "rolldown";

const UPLOADS = 20;
const DWELLINGS_PER_UPLOAD = 10;
const INSPECTIONS_PER_UPLOAD = 40;
const OBSERVATIONS_PER_INSPECTION = 30;
const CALIBRATION_PHOTOS = 10_000;
const RUNS = 7;

async function loadDocumentLayer() {
  const folder = mkdtempSync(join(tmpdir(), "quartela-bench-"));
  const file = join(folder, "document.mjs");
  try {
    await build({
      input: resolve("web/document/index.ts"),
      platform: "node",
      logLevel: "silent",
      output: { file, format: "esm" },
    });
    return await import(pathToFileURL(file).href);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const uuid = (kind, n) => `${kind}-${String(n).padStart(8, "0")}-0000-4000-8000-000000000000`;
const timestamp = (n) => new Date(Date.UTC(2026, 0, 1) + n * 1000).toISOString();

function photo(id, n) {
  return {
    id,
    name: "Photo",
    dataUrl: "data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgH",
    createdAt: timestamp(n),
    location: { latitude: 45 + (n % 97) * 1e-5, longitude: 5 + (n % 89) * 1e-5, accuracy: 3 + (n % 11) },
    planPosition: {
      x: (n % 100) / 100,
      y: (n % 37) / 37,
      roomId: "room",
      page: n % 2,
      pageAspectRatio: 1.414,
      confirmed: true,
      calibrationVersion: 3,
    },
  };
}

function dwelling(d) {
  const rooms = ["Cuisine", "Salon", "Chambre", "Salle de bain", "WC"].map((name, r) => ({
    id: uuid(`room${r}`, d),
    name,
    items: ["Sol", "Murs", "Plafond", "Porte", "Fenêtre", "Équipement de chauffage"],
  }));
  return {
    id: uuid("prop", d),
    name: `Appartement ${d}`,
    address: `${d} rue de la République, Lyon`,
    type: "Appartement",
    surface: "54",
    rooms,
    createdAt: timestamp(d),
    planPages: [],
  };
}

function inspectionOf(u, i, property) {
  const n = u * INSPECTIONS_PER_UPLOAD + i;
  const observations = Array.from({ length: OBSERVATIONS_PER_INSPECTION }, (_, o) => ({
    id: uuid(`obs${o}`, n),
    roomId: property.rooms[o % property.rooms.length].id,
    item: property.rooms[0].items[o % 6],
    condition: "Bon",
    comment: "",
    photos: [photo(uuid(`photo${o}`, n), n * OBSERVATIONS_PER_INSPECTION + o)],
    confirmed: true,
  }));
  return {
    id: uuid("insp", n),
    propertyId: property.id,
    propertySnapshot: property,
    kind: "Entrée",
    date: timestamp(n).slice(0, 10),
    tenant: "Jean Dupont",
    tenantFirstName: "Jean",
    tenantLastName: "Dupont",
    ownerFirstName: "Marie",
    ownerLastName: "Martin",
    waterMeter: "123",
    electricityMeter: "456",
    rooms: property.rooms,
    observations,
    keys: [],
    signatures: {},
    createdAt: timestamp(n),
    updatedAt: timestamp(n + 1),
    status: "Terminé",
  };
}

/** Twenty uploads from one phone: the same ten dwellings, forty new inspections in each. */
function uploadsText() {
  const properties = Array.from({ length: DWELLINGS_PER_UPLOAD }, (_, d) => dwelling(d));
  const uploads = Array.from({ length: UPLOADS }, (_, u) => ({
    data: {
      properties,
      inspections: Array.from({ length: INSPECTIONS_PER_UPLOAD }, (_, i) => inspectionOf(u, i, properties[i % properties.length])),
      deletedInspectionIds: [],
      deletedPropertyIds: [],
      packetId: uuid("packet", u),
    },
    exportedAt: timestamp(u * 3600),
  }));
  return JSON.stringify(uploads);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function time(run) {
  const times = [];
  for (let r = 0; r < RUNS; r++) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  return median(times);
}

const ms = (value) => `${value.toFixed(1)} ms`;

const { foldImports, rebuildCalibration } = await loadDocumentLayer();

const text = uploadsText();
const packets = JSON.parse(text);
const empty = () => ({ properties: [], inspections: [] });

const parseTime = time(() => JSON.parse(text));
const foldTime = time(() => foldImports(empty(), packets));
const folded = foldImports(empty(), packets);
const refoldTime = time(() => foldImports(folded, packets));
const newUpload = JSON.parse(JSON.stringify(packets[0]));
newUpload.data.packetId = uuid("packet", UPLOADS);
const oneMoreTime = time(() => foldImports(folded, [...packets, newUpload]));

console.log(`foldImports: ${UPLOADS} uploads × (${DWELLINGS_PER_UPLOAD} dwellings, ${INSPECTIONS_PER_UPLOAD} inspections × ${OBSERVATIONS_PER_INSPECTION} observations with one photo)`);
console.log(`  uploads as JSON:                         ${(text.length / 1e6).toFixed(1)} MB`);
console.log(`  JSON.parse of the uploads:               ${ms(parseTime)}`);
console.log(`  first fold into an empty document:       ${ms(foldTime)}  (ratio to JSON.parse ${(foldTime / parseTime).toFixed(2)})`);
console.log(`  fold again, every upload already folded: ${ms(refoldTime)}`);
console.log(`  fold with one new upload (repeating 40 inspections): ${ms(oneMoreTime)}`);

const photos = Array.from({ length: CALIBRATION_PHOTOS }, (_, n) => photo(uuid("cal", n), n));
const calibrationTime = time(() => rebuildCalibration(photos));
console.log(`rebuildCalibration over ${CALIBRATION_PHOTOS} photos on 2 pages: ${ms(calibrationTime)}`);
