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
import { uuid, timestamp, photo, dwelling, inspectionOf } from "./fixtures.mjs";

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

/** Twenty uploads from one phone: the same ten dwellings, forty new inspections in each. */
function uploadsText() {
  const properties = Array.from({ length: DWELLINGS_PER_UPLOAD }, (_, d) => dwelling(d));
  const uploads = Array.from({ length: UPLOADS }, (_, u) => ({
    data: {
      properties,
      inspections: Array.from({ length: INSPECTIONS_PER_UPLOAD }, (_, i) => inspectionOf(u * INSPECTIONS_PER_UPLOAD + i, properties[i % properties.length], OBSERVATIONS_PER_INSPECTION)),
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
