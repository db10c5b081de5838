// Launch to the home screen drawn with the stored document, in the real window (prints figures,
// asserts nothing). Three cases, several starts each: an empty data folder; a stored document of
// 100 MB with ten uploads of 10 MB not folded yet; the same with the uploads already folded
// (named in the stored document's foldedPacketIds). Each start runs on a fresh copy of the files.
//
// Every span is taken from clocks, never from a driver round trip: the program is started by a
// script that writes the wall clock just before its exec; the page marks the load's steps and
// the frame that first shows the loaded document (performance.mark, read afterwards); the
// benchmark build records when read_imports reached the host and when its reply was made. The
// SQL select's host time and the JSON.parse of the two replies inside the bridge cannot be
// marked in place: they are measured again on the same data in the first start of each case,
// once its first poll tick is over. Figures move with the machine's load, printed with them.
//
// Run after a build (as root for the network namespace):
//   tests/e2e/run.sh build/quartela_bench_host bench/shell/launch.bench.mjs
import { test } from "node:test";
import { randomUUID } from "node:crypto";
import { generateDocument, makeJpegDataUrl } from "../../harness/fixtures.mjs";
import { dwelling, inspectionOf } from "../web/fixtures.mjs";
import {
  copyHome,
  hostTimings,
  launch,
  machineLoad,
  median,
  pageTimeline,
  removeHome,
  residentKb,
  writeUpload,
  userFolders,
} from "./launch_support.mjs";
import { makeHome } from "../../harness/window.mjs";
import { DOCUMENT_DRAWN_MARK, IMPORT_POLL_TICK_MARK, LOAD_MARKS } from "../../harness/pageMarks.mjs";
import { writeStoredRow } from "../../harness/storedRow.mjs";

const STORED_BYTES = 100e6;
const UPLOADS = 10;
const UPLOAD_BYTES = 10e6;
const EMPTY_RUNS = 5;
const DATA_RUNS = 3;

const MARK = { ...LOAD_MARKS, drawn: DOCUMENT_DRAWN_MARK };

/** About 100 MB of JSON: ten dwellings, inspections of 100 observations with one 20 kB photo each. */
function storedDocument(foldedPacketIds) {
  const properties = Array.from({ length: 10 }, (_, d) => dwelling(d));
  const dataUrl = makeJpegDataUrl(15_000);
  const inspections = [];
  let size = 0;
  while (size < STORED_BYTES) {
    const inspection = inspectionOf(inspections.length, properties[inspections.length % 10], 100, dataUrl);
    inspections.push(inspection);
    size += JSON.stringify(inspection).length;
  }
  return { properties, inspections, ...(foldedPacketIds ? { foldedPacketIds } : {}) };
}

/** Data folders with the stored row and the uploads; gives the template HOME and the byte counts. */
function dataTemplate(uploads, folded) {
  const home = makeHome();
  const folders = userFolders(home);
  const stored = JSON.stringify(storedDocument(folded ? uploads.map((u) => u.packetId) : undefined));
  writeStoredRow(home, stored);
  let received = 0;
  for (const upload of uploads) received += writeUpload(folders, upload.document, upload.packetId, upload.exportedAt);
  return { home, storedBytes: Buffer.byteLength(stored), receivedBytes: received };
}

/** One start: its milestones (ms after exec), read_imports' host record and the resident memory once drawn. */
async function oneStart(home, measureAgain) {
  const { app, pid, execMs } = await launch({ home });
  try {
    await app.waitForMark(MARK.drawn, 300_000);
    const resident = residentKb(pid);
    const { timeOrigin, byName } = await pageTimeline(app);
    const at = (name) => (byName[name] === undefined ? NaN : byName[name] - execMs);
    const imports = (await hostTimings(app)).find((t) => t.name === "read_imports");
    const start = {
      navigation: timeOrigin - execMs,
      scriptRun: at("page:dom-content-loaded"),
      pageLoaded: at("page:load-event"),
      webProcessStart: resident.processes.find((p) => p.name.startsWith("WebKitWebProces"))?.startMs ?? NaN,
      firstPaint: at("paint:first-contentful-paint"),
      loadStart: at(MARK.start),
      storedRead: at(MARK.storedRead),
      storedParsed: at(MARK.storedParsed),
      importsRead: at(MARK.importsRead),
      folded: at(MARK.folded),
      drawn: at(MARK.drawn),
      importsReceived: imports.received - execMs,
      importsProduced: imports.produced - execMs,
      importsHanded: imports.handed - execMs,
      importsReplyBytes: imports.bytes,
      residentKb: resident.kb,
      processes: resident.processes,
    };
    if (measureAgain) {
      // A tick of the revision poll reads the uploads again (and folds nothing new): the
      // measurements below wait until one is over so that they do not share the page with it.
      await app.waitForPollTicks(IMPORT_POLL_TICK_MARK);
      start.afterFirstTick = residentKb(pid).processes;
      start.again = await measureOnSameData(app);
    }
    return start;
  } finally {
    await app.stop();
  }
}

/**
 * The parts that cannot be marked in place, measured on the same data in the same page: the SQL
 * select's time in the host, and JSON.parse of the two replies as the bridge receives them
 * (ASCII JSON text). Median of three each.
 */
async function measureOnSameData(app) {
  const select = await app.invoke("bench_sql_select_timed", {
    db: "sqlite:quartela.sqlite",
    query: "SELECT data_json FROM app_state WHERE id = 1",
  });
  if (!select.ok) throw new Error(select.error);
  const parses = await app.inPage(
    `const done = arguments[0];
     (async () => {
       const invoke = window.__QUARTELA__.invoke;
       // The reply text as the host sends it: ASCII JSON, held as an 8-bit string as the bridge
       // holds it (a 16-bit copy parses about twice as slowly).
       const replyText = (value) => {
         const ascii = JSON.stringify(value).replace(/[\\u0080-\\uffff]/g, (c) => "\\\\u" + c.charCodeAt(0).toString(16).padStart(4, "0"));
         return new TextDecoder().decode(new TextEncoder().encode(ascii));
       };
       const medianParse = (text) => {
         const times = [];
         for (let i = 0; i < 3; i++) {
           const began = performance.now();
           JSON.parse(text);
           times.push(performance.now() - began);
         }
         return times.sort((a, b) => a - b)[1];
       };
       let reply = replyText(await invoke("plugin:sql|select", { db: "sqlite:quartela.sqlite", query: "SELECT data_json FROM app_state WHERE id = 1", values: [] }));
       const selectParse = medianParse(reply);
       const selectBytes = reply.length;
       reply = replyText(await invoke("read_imports", {}));
       const importsParse = medianParse(reply);
       done({ selectParse, selectBytes, importsParse, importsBytes: reply.length });
     })().catch((error) => done({ error: String(error) }));`,
  );
  if (parses.error) throw new Error(parses.error);
  return { selectHost: select.value.hostMs, selectHostBytes: select.value.bytes, ...parses };
}

const ms = (value) => (Number.isFinite(value) ? `${value.toFixed(0).padStart(6)} ms` : "     — ms");
const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;

function medianOf(starts, key) {
  return median(starts.map((start) => start[key]).filter(Number.isFinite));
}

function printStarts(label, starts) {
  const row = (name, key) => console.log(`  ${name.padEnd(62)}${ms(medianOf(starts, key))}`);
  console.log(`\n${label} — median of ${starts.length} starts, ms after exec (runs to drawn: ${starts.map((s) => s.drawn.toFixed(0)).join(", ")})`);
  row("web process started (/proc, 10 ms steps)", "webProcessStart");
  row("web process navigates to the page (performance.timeOrigin)", "navigation");
  row("page script run (DOMContentLoaded)", "scriptRun");
  row("page loaded (load event)", "pageLoaded");
  row("first paint (empty home)", "firstPaint");
  row("loadState starts (after App's first drawing)", "loadStart");
  row("read_imports reaches the host (asked for with the row)", "importsReceived");
  row("read_imports reply made by the host", "importsProduced");
  row("read_imports reply handed to the bridge (ASCII escaping)", "importsHanded");
  row("row 1 selected and received (load, table, select)", "storedRead");
  row("stored document parsed", "storedParsed");
  row("uploads received and parsed by the page (awaited then)", "importsRead");
  row("uploads folded", "folded");
  row("home drawn with the loaded document", "drawn");
  const perProcess = starts[0].processes.map((p, i) => `${p.name} ${(median(starts.map((s) => s.processes[i]?.kb ?? NaN)) / 1024).toFixed(0)}`);
  console.log(`  resident memory once drawn: ${(medianOf(starts, "residentKb") / 1024).toFixed(0)} MB (${perProcess.join(" + ")})`);
}

/**
 * Where the time from exec to the drawn home went. The load asks for the row and the uploads at
 * once, so the host works on both side by side: its share is the longer of the two, and the
 * bridge's share is what remains once start-up, host, parsing, folding and drawing are counted.
 */
function printShares(starts) {
  const again = starts.find((start) => start.again).again;
  const span = (from, to) => medianOf(starts.map((s) => ({ v: s[to] - s[from] })), "v");
  const total = medianOf(starts, "drawn");
  const parts = {
    "start-up: process, window, web process, page script, first drawing": medianOf(starts, "loadStart"),
    "host: the longer of the SQL select (measured again) and read_imports": Math.max(
      again.selectHost,
      span("importsReceived", "importsProduced"),
    ),
    "parse on the page: both replies (measured again), the stored document":
      again.selectParse + again.importsParse + span("storedRead", "storedParsed"),
    "fold of the uploads": span("importsRead", "folded"),
    "drawing the home with the document": span("folded", "drawn"),
  };
  parts["bridge: transfers each way, ASCII escaping, small SQL calls (the rest)"] =
    total - Object.values(parts).reduce((sum, value) => sum + value, 0);
  console.log(`  where the ${total.toFixed(0)} ms went (medians; shares of the whole):`);
  for (const [name, value] of Object.entries(parts)) {
    console.log(`    ${name.padEnd(72)}${ms(value)}  ${((100 * value) / total).toFixed(0).padStart(3)} %`);
  }
  console.log(
    `  host parts: select ${again.selectHost.toFixed(0)} ms for ${mb(again.selectHostBytes)} (measured again), ` +
      `read_imports ${span("importsReceived", "importsProduced").toFixed(0)} ms for ${mb(medianOf(starts, "importsReplyBytes"))} ` +
      `and its ASCII escaping ${span("importsProduced", "importsHanded").toFixed(0)} ms`,
  );
  console.log(
    `  JSON.parse on the page (measured again): select reply ${again.selectParse.toFixed(0)} ms (${mb(again.selectBytes)}), ` +
      `read_imports reply ${again.importsParse.toFixed(0)} ms (${mb(again.importsBytes)}), stored document ${span("storedRead", "storedParsed").toFixed(0)} ms`,
  );
}

test("launch to the drawn home", { timeout: 1_800_000 }, async () => {
  const emptyStarts = [];
  for (let run = 0; run < EMPTY_RUNS; run++) {
    const home = makeHome();
    try {
      emptyStarts.push(await oneStart(home, false));
    } finally {
      removeHome(home);
    }
  }
  console.log(machineLoad());
  printStarts("Empty data folder", emptyStarts);
  const emptyDrawn = medianOf(emptyStarts, "drawn");
  const emptyResident = medianOf(emptyStarts, "residentKb");
  console.log(`  goal: empty start ≤ 500 ms → ${emptyDrawn.toFixed(0)} ms`);

  const uploads = Array.from({ length: UPLOADS }, (_, n) => ({
    document: generateDocument({ sizeBytes: UPLOAD_BYTES, properties: 2 }),
    packetId: randomUUID(),
    exportedAt: new Date(Date.UTC(2026, 0, 1, n)).toISOString(),
  }));
  for (const folded of [false, true]) {
    const template = dataTemplate(uploads, folded);
    try {
      const starts = [];
      for (let run = 0; run < DATA_RUNS; run++) {
        const home = copyHome(template.home);
        try {
          starts.push(await oneStart(home, run === 0));
        } finally {
          removeHome(home);
        }
      }
      const bytes = template.storedBytes + template.receivedBytes;
      printStarts(
        `Stored document of ${mb(template.storedBytes)}, ${UPLOADS} uploads of ${mb(template.receivedBytes)} in all, ` +
          (folded ? "already folded" : "not folded yet"),
        starts,
      );
      printShares(starts);
      const afterTick = starts.find((start) => start.afterFirstTick).afterFirstTick;
      console.log(`  resident memory after the first poll tick (it reads the uploads again): ${afterTick.map((p) => `${p.name} ${(p.kb / 1024).toFixed(0)}`).join(" + ")} MB`);
      console.log(`  ${machineLoad()}`);
      const drawn = medianOf(starts, "drawn");
      const above = (medianOf(starts, "residentKb") - emptyResident) * 1024;
      console.log(`  goal: ≥ 100 MB/s of stored and received bytes → ${(bytes / 1e6 / (drawn / 1000)).toFixed(0)} MB/s (${mb(bytes)} in ${drawn.toFixed(0)} ms)`);
      console.log(`  goal: resident memory ≤ 3 × those bytes above the empty start (${mb(3 * bytes)}) → ${mb(above)} above (${(above / bytes).toFixed(1)} ×)`);
    } finally {
      removeHome(template.home);
    }
  }
});
