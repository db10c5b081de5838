// Large documents in the real window (prints figures, asserts nothing): a year of inspections
// kept in the one stored row, photos inside it as data URLs. In one run, for a one-dwelling
// document and documents of about 100 and 300 MB (one dwelling, inspections of 63 photos of
// about 300 kB each: 6 inspections and 378 photos for 100 MB, 16 and 1,008 for 300 MB):
//   start:  from the exec of the program to the frame that first shows the loaded document (the
//           home with its card; the page's "quartela:document-drawn" mark, as launch.bench reads
//           it), and the extra over the small document as MB/s of the extra bytes;
//   save:   the dwelling's editor opened from its card, then its save: click on the submit
//           button to the notice "Bien modifié", timed in the page;
//   report: the report screen of the largest inspection (the last one, 63 photos; the small
//           document's one inspection has as many, of a tiny JPEG): click on its row in
//           "Mes états des lieux" to the report drawn with every image decoded; the first open
//           (which also loads the screen's code) and a second one;
//   memory: resident memory (sum of RSS, and of PSS from smaps_rollup) of the program's process
//           tree (program, web and network processes) once the home is drawn, beyond the small
//           document's, as a multiple of the document's size; and the same after the save and
//           the report opens.
// Each start is a fresh program on a fresh copy of the data folder; each start then saves once
// and opens the report once; the figures are medians over the starts, with the machine's load.
//
// Run alone, after a build (as root for the network namespace):
//   tests/e2e/run.sh build/quartela bench/web/large_documents.bench.mjs
// Sizes and starts: LARGE_DOCS_MB="100 300" (document sizes in MB), LARGE_DOCS_RUNS=3, e.g.
//   LARGE_DOCS_MB=100 LARGE_DOCS_RUNS=1 tests/e2e/run.sh build/quartela bench/web/large_documents.bench.mjs
import { test } from "node:test";
import { By, until } from "selenium-webdriver";
import { makeJpegDataUrl } from "../../harness/fixtures.mjs";
import { DOCUMENT_DRAWN_MARK } from "../../harness/pageMarks.mjs";
import { writeStoredRow } from "../../harness/storedRow.mjs";
import { makeHome } from "../../harness/window.mjs";
import { copyHome, launch, machineLoad, median, pageTimeline, removeHome, residentKb } from "../shell/launch_support.mjs";
import { saveAndTime } from "./editor_save.mjs";
import { dwelling, inspectionOf } from "./fixtures.mjs";
import { openReportTimed } from "./report_screen.mjs";

const SIZES_MB = (process.env.LARGE_DOCS_MB ?? "100 300").split(/[\s,]+/).filter(Boolean).map(Number);
const RUNS = Number(process.env.LARGE_DOCS_RUNS ?? 3);
const PHOTOS_PER_INSPECTION = 63;
const PHOTO_DATA_URL_CHARS = 300_000;
const WAIT_MS = 180_000;

/**
 * Photo number k's data URL: one valid JPEG padded with a comment segment to about
 * PHOTO_DATA_URL_CHARS, with k written into the comment so that no two photos are equal.
 */
function photoDataUrls() {
  const base = makeJpegDataUrl(Math.floor((PHOTO_DATA_URL_CHARS * 3) / 4) - 20);
  // Bytes 6..8 of the file are the comment's first payload bytes: base64 characters 8..11.
  const at = base.indexOf(",") + 1 + 8;
  return (k) => base.slice(0, at) + Buffer.from([(k >> 16) & 255, (k >> 8) & 255, k & 255]).toString("base64") + base.slice(at + 4);
}

/**
 * One dwelling and `inspections` inspections of 63 photos; each inspection's tenant names it, so
 * that its row can be found. `dataUrl` gives photo k's.
 */
function documentOf(inspections, dataUrl) {
  const property = dwelling(0);
  return {
    properties: [property],
    inspections: Array.from({ length: inspections }, (_, n) => ({
      ...inspectionOf(n, property, PHOTOS_PER_INSPECTION, dataUrl),
      tenant: `Locataire ${n + 1}`,
    })),
  };
}

/** The cases: the small document (one inspection, tiny photos), then one per size in MB. */
function cases() {
  const small = { label: "one dwelling, 1 inspection, 63 tiny photos", document: documentOf(1, makeJpegDataUrl()) };
  const large = SIZES_MB.map((mb) => {
    const inspections = Math.ceil((mb * 1e6) / (PHOTOS_PER_INSPECTION * PHOTO_DATA_URL_CHARS));
    return {
      label: `${mb} MB asked: ${inspections} inspections, ${inspections * PHOTOS_PER_INSPECTION} photos of ${PHOTO_DATA_URL_CHARS / 1000} kB`,
      document: () => documentOf(inspections, photoDataUrls()),
    };
  });
  return [small, ...large];
}

/** A data folder holding `document` in the stored row; gives its HOME and the row's size in bytes. */
function dataTemplate(document) {
  const home = makeHome();
  const text = JSON.stringify(document);
  writeStoredRow(home, text);
  return { home, bytes: Buffer.byteLength(text), lastInspection: document.inspections.length };
}

/** One start on a copy of the template: start to drawn, memory once drawn, one save and one report open. */
async function oneRun(template) {
  const home = copyHome(template.home);
  try {
    const { app, pid, execMs } = await launch({ home });
    try {
      await app.waitForMark(DOCUMENT_DRAWN_MARK, WAIT_MS);
      const memory = residentKb(pid);
      const { byName } = await pageTimeline(app);
      const start = byName[DOCUMENT_DRAWN_MARK] - execMs;

      const property = dwelling(0);
      await (await app.driver.wait(until.elementLocated(By.css(`.property-open[aria-label="Modifier ${property.name}"]`)), WAIT_MS)).click();
      await app.driver.wait(until.elementLocated(By.css(".property-editor")), WAIT_MS);
      const save = await saveAndTime(app);
      if (save.notice !== "Bien modifié") throw new Error(`the save showed "${save.notice}"`);

      const [report, reportAgain] = await openReportTimed(app, [`Locataire ${template.lastInspection} ·`], 2);
      const after = residentKb(pid);
      return { start, save: save.ms, report, reportAgain, rssKb: memory.kb, pssKb: memory.pssKb, rssAfterKb: after.kb, pssAfterKb: after.pssKb };
    } finally {
      await app.stop();
    }
  } finally {
    removeHome(home);
  }
}

const s = (ms) => `${(ms / 1000).toFixed(2)} s`;
const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;

test("large documents", { timeout: 1_800_000 }, async () => {
  console.log(`${machineLoad()}; ${RUNS} start(s) a document, medians`);
  let small;
  for (const { label, document } of cases()) {
    const generated = Date.now();
    const template = dataTemplate(typeof document === "function" ? document() : document);
    const setup = Date.now() - generated;
    try {
      const runs = [];
      for (let run = 0; run < RUNS; run++) runs.push(await oneRun(template));
      const figure = (key) => median(runs.map((r) => r[key]));
      const row = { bytes: template.bytes };
      for (const key of Object.keys(runs[0])) row[key] = figure(key);
      const all = (key) => runs.map((r) => (r[key] / 1000).toFixed(2)).join(", ");
      console.log(`\n${label}: stored row ${mb(row.bytes)} (written in ${s(setup)}); ${machineLoad()}`);
      console.log(`  start, exec to the home drawn with its card:     ${s(row.start)} (runs: ${all("start")})`);
      console.log(`  dwelling save, click to "Bien modifié":          ${s(row.save)} (runs: ${all("save")})`);
      console.log(`  report of the last inspection, click to drawn:   first ${s(row.report)} (runs: ${all("report")}), again ${s(row.reportAgain)} (runs: ${all("reportAgain")})`);
      console.log(`  memory of the process tree once drawn:           RSS ${mb(row.rssKb * 1024)}, PSS ${mb(row.pssKb * 1024)}`);
      console.log(`  same after the save and the report opens:        RSS ${mb(row.rssAfterKb * 1024)}, PSS ${mb(row.pssAfterKb * 1024)}`);
      if (!small) {
        small = row;
        continue;
      }
      const extra = row.bytes - small.bytes;
      const multiple = (key) => (((row[key] - small[key]) * 1024) / row.bytes).toFixed(2);
      console.log(`  start beyond the small document: ${s(row.start - small.start)} for ${mb(extra)} more: ${(extra / 1e6 / ((row.start - small.start) / 1000)).toFixed(0)} MB/s`);
      console.log(`  memory beyond the small document once drawn: RSS ${mb((row.rssKb - small.rssKb) * 1024)} (${multiple("rssKb")} × the document), PSS ${mb((row.pssKb - small.pssKb) * 1024)} (${multiple("pssKb")} ×)`);
      console.log(`  same after the save and the report opens:    RSS ${mb((row.rssAfterKb - small.rssAfterKb) * 1024)} (${multiple("rssAfterKb")} ×), PSS ${mb((row.pssAfterKb - small.pssAfterKb) * 1024)} (${multiple("pssAfterKb")} ×)`);
    } finally {
      removeHome(template.home);
    }
  }
});
