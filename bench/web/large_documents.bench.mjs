// Large documents in the real window (prints figures, asserts nothing): a year of inspections
// kept in the one stored row, photos inside it as data URLs. In one run, for a one-dwelling
// document and documents of about 100 and 300 MB (one dwelling, inspections of 63 photos of
// about 300 kB each: 6 inspections and 378 photos for 100 MB, 16 and 1,008 for 300 MB):
//   start:  from the exec of the program to the frame that first shows the loaded document (the
//           home with its card; the page's "quartela:document-drawn" mark, as launch.bench reads
//           it), and the extra over the small document as MB/s of the extra bytes;
//   save:   the dwelling's editor opened from its card, then its save: click on the submit
//           button to the notice "Bien modifié", timed in the page; done twice;
//   files:  the sizes of the database file and of its write-ahead log beside it, as written
//           before the start, then after each save once the SQL plugin is done with it (its
//           copy of the log into the database included);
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
// Against another build of the program in the same run (each start is then made with both, in
// turns, and every figure is shown for both side by side):
//   LARGE_DOCS_COMPARE=/path/to/other/quartela tests/e2e/run.sh build/quartela bench/web/large_documents.bench.mjs
import { statSync } from "node:fs";
import { test } from "node:test";
import { By, until } from "selenium-webdriver";
import { makeJpegDataUrl } from "../../harness/fixtures.mjs";
import { DOCUMENT_DRAWN_MARK } from "../../harness/pageMarks.mjs";
import { DATABASE_NAME, databaseFile, writeStoredRow } from "../../harness/storedRow.mjs";
import { makeHome, programPath } from "../../harness/window.mjs";
import { copyHome, launch, machineLoad, median, pageTimeline, removeHome, residentKb } from "../shell/launch_support.mjs";
import { saveAndTime } from "./editor_save.mjs";
import { dwelling, inspectionOf } from "./fixtures.mjs";
import { openReportTimed } from "./report_screen.mjs";

const SIZES_MB = (process.env.LARGE_DOCS_MB ?? "100 300").split(/[\s,]+/).filter(Boolean).map(Number);
const RUNS = Number(process.env.LARGE_DOCS_RUNS ?? 3);
const PHOTOS_PER_INSPECTION = 63;
const PHOTO_DATA_URL_CHARS = 300_000;
const WAIT_MS = 180_000;
const PROGRAMS = [
  { label: "this build", binary: programPath },
  ...(process.env.LARGE_DOCS_COMPARE ? [{ label: "compared", binary: process.env.LARGE_DOCS_COMPARE }] : []),
];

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

/** The sizes in bytes of the database file of `home` and of its write-ahead log (0 when missing). */
function storeFiles(home) {
  const size = (file) => {
    try {
      return statSync(file).size;
    } catch {
      return 0;
    }
  };
  return { db: size(databaseFile(home)), wal: size(databaseFile(home) + "-wal") };
}

/**
 * storeFiles once the SQL plugin has run what was asked of it before: its statements run in
 * order, each followed by its checkpoint, so the answer to one more statement comes after them.
 */
async function storeFilesSettled(app, home) {
  const reply = await app.invoke("plugin:sql|select", { db: DATABASE_NAME, query: "SELECT 1 AS one", values: [] });
  if (!reply.ok) throw new Error("plugin:sql|select: " + reply.error);
  return storeFiles(home);
}

/** A data folder holding `document` in the stored row; gives its HOME and the row's size in bytes. */
function dataTemplate(document) {
  const home = makeHome();
  const text = JSON.stringify(document);
  writeStoredRow(home, text);
  return { home, bytes: Buffer.byteLength(text), lastInspection: document.inspections.length, files: storeFiles(home) };
}

/** Opens the dwelling's editor from its card and saves it; gives the save's time (ms). */
async function saveDwelling(app) {
  const property = dwelling(0);
  await (await app.driver.wait(until.elementLocated(By.css(`.property-open[aria-label="Modifier ${property.name}"]`)), WAIT_MS)).click();
  await app.driver.wait(until.elementLocated(By.css(".property-editor")), WAIT_MS);
  const save = await saveAndTime(app);
  if (save.notice !== "Bien modifié") throw new Error(`the save showed "${save.notice}"`);
  return save.ms;
}

/** One start of `binary` on a copy of the template: start to drawn, memory once drawn, two saves and one report open. */
async function oneRun(template, binary) {
  const home = copyHome(template.home);
  try {
    const { app, pid, execMs } = await launch({ home, binary });
    try {
      await app.waitForMark(DOCUMENT_DRAWN_MARK, WAIT_MS);
      const memory = residentKb(pid);
      const { byName } = await pageTimeline(app);
      const start = byName[DOCUMENT_DRAWN_MARK] - execMs;

      const save = await saveDwelling(app);
      const first = await storeFilesSettled(app, home);
      const saveAgain = await saveDwelling(app);
      const second = await storeFilesSettled(app, home);

      const [report, reportAgain] = await openReportTimed(app, [`Locataire ${template.lastInspection} ·`], 2);
      const after = residentKb(pid);
      return {
        start,
        save,
        saveAgain,
        dbFirst: first.db,
        walFirst: first.wal,
        dbSecond: second.db,
        walSecond: second.wal,
        report,
        reportAgain,
        rssKb: memory.kb,
        pssKb: memory.pssKb,
        rssAfterKb: after.kb,
        pssAfterKb: after.pssKb,
      };
    } finally {
      await app.stop();
    }
  } finally {
    removeHome(home);
  }
}

const s = (ms) => `${(ms / 1000).toFixed(2)} s`;
const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;

test("large documents", { timeout: 3_600_000 }, async () => {
  console.log(`${machineLoad()}; ${RUNS} start(s) a document and program, medians`);
  if (PROGRAMS.length > 1) console.log(`figures: ${PROGRAMS.map((p) => `${p.label} (${p.binary})`).join(" | ")}`);
  let small;
  for (const { label, document } of cases()) {
    const generated = Date.now();
    const template = dataTemplate(typeof document === "function" ? document() : document);
    const setup = Date.now() - generated;
    try {
      const runs = PROGRAMS.map(() => []);
      // The programs take turns in alternating order: a start can be slowed by the writing
      // back of what the start before it wrote.
      for (let run = 0; run < RUNS; run++) {
        const order = [...PROGRAMS.keys()];
        if (run % 2 === 1) order.reverse();
        for (const n of order) runs[n].push(await oneRun(template, PROGRAMS[n].binary));
      }
      const rows = runs.map((programRuns) => {
        const row = { bytes: template.bytes, runs: programRuns };
        for (const key of Object.keys(programRuns[0])) row[key] = median(programRuns.map((r) => r[key]));
        return row;
      });
      const all = (row, key) => row.runs.map((r) => (r[key] / 1000).toFixed(2)).join(", ");
      // One figure for each program, side by side.
      const line = (label, figure) => console.log(`  ${label.padEnd(50)}${rows.map(figure).join("  |  ")}`);
      console.log(`\n${label}: stored row ${mb(template.bytes)} (written in ${s(setup)}); ${machineLoad()}`);
      line("start, exec to the home drawn with its card:", (row) => `${s(row.start)} (runs: ${all(row, "start")})`);
      line('dwelling save, click to "Bien modifié":', (row) => `${s(row.save)} (runs: ${all(row, "save")})`);
      line("the same save again:", (row) => `${s(row.saveAgain)} (runs: ${all(row, "saveAgain")})`);
      line("database + log as written before the start:", () => `${mb(template.files.db)} + ${mb(template.files.wal)}`);
      line("database + log after the first save:", (row) => `${mb(row.dbFirst)} + ${mb(row.walFirst)}`);
      line("database + log after the second save:", (row) => `${mb(row.dbSecond)} + ${mb(row.walSecond)}`);
      line("report of the last inspection, click to drawn:", (row) => `first ${s(row.report)} (runs: ${all(row, "report")}), again ${s(row.reportAgain)} (runs: ${all(row, "reportAgain")})`);
      line("memory of the process tree once drawn:", (row) => `RSS ${mb(row.rssKb * 1024)}, PSS ${mb(row.pssKb * 1024)}`);
      line("same after the saves and the report opens:", (row) => `RSS ${mb(row.rssAfterKb * 1024)}, PSS ${mb(row.pssAfterKb * 1024)}`);
      if (!small) {
        small = rows;
        continue;
      }
      const extra = template.bytes - small[0].bytes;
      const multiple = (row, base, key) => (((row[key] - base[key]) * 1024) / row.bytes).toFixed(2);
      line("start beyond the small document:", (row, n) => `${s(row.start - small[n].start)} for ${mb(extra)} more: ${(extra / 1e6 / ((row.start - small[n].start) / 1000)).toFixed(0)} MB/s`);
      line("memory beyond the small document once drawn:", (row, n) => `RSS ${mb((row.rssKb - small[n].rssKb) * 1024)} (${multiple(row, small[n], "rssKb")} × the document), PSS ${mb((row.pssKb - small[n].pssKb) * 1024)} (${multiple(row, small[n], "pssKb")} ×)`);
      line("same after the saves and the report opens:", (row, n) => `RSS ${mb((row.rssAfterKb - small[n].rssAfterKb) * 1024)} (${multiple(row, small[n], "rssAfterKb")} ×), PSS ${mb((row.pssAfterKb - small[n].pssAfterKb) * 1024)} (${multiple(row, small[n], "pssAfterKb")} ×)`);
    } finally {
      removeHome(template.home);
    }
  }
});
