// One tick of the revision poll with an unchanged upload folder of 1,000 uploads, in the real
// window (prints figures, asserts nothing): the tick's time as the page sees it, the host's
// part of it, and the page's part (the rest: bridge both ways and the tick's own work).
//
// The page's poll module (web/app/importPoll.ts) is bundled with rolldown and run in the
// running page on its real bridge; it is timed inside the page, and the benchmark build
// records the host's time of each import_revision (bench/shell/host_timing.hpp).
//
// Run after a build (as root for the network namespace):
//   tests/e2e/run.sh build/quartela_bench_host bench/shell/poll.bench.mjs
import { test } from "node:test";
import { randomUUID } from "node:crypto";
import { pageBundle } from "../web/page_bundle.mjs";
import { generateDocument } from "../../harness/fixtures.mjs";
import { makeHome } from "../../harness/window.mjs";
import { hostTimings, launch, machineLoad, median, removeHome, userFolders, writeUpload } from "./launch_support.mjs";
import { DOCUMENT_DRAWN_MARK } from "../../harness/pageMarks.mjs";

const UPLOADS = 1000;
const TICKS = 300;

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(p * values.length))];

test("revision poll tick", { timeout: 900_000 }, async () => {
  const home = makeHome();
  const folders = userFolders(home);
  // Small uploads: the tick reads the listing only, and the load folds them all at the start.
  const document = generateDocument({ sizeBytes: 3_000, properties: 1, photoBytes: 1_000 });
  for (let n = 0; n < UPLOADS; n++) {
    writeUpload(folders, document, randomUUID(), new Date(Date.UTC(2026, 0, 1, 0, 0, n)).toISOString(), `phone${n % 3}`);
  }
  const bundle = await pageBundle("__pollBench", { poll: "web/app/importPoll.ts" });
  const { app } = await launch({ home });
  try {
    await app.waitForMark(DOCUMENT_DRAWN_MARK);
    await app.driver.executeScript(bundle);
    const page = await app.inPage(
      `const [ticks, done] = arguments;
       (async () => {
         let current = { properties: [], inspections: [] };
         let folds = 0;
         const poll = window.__pollBench.poll.createImportPoll({
           invoke: (cmd, args) => window.__QUARTELA__.invoke(cmd, args),
           documentRef: { get current() { return current; } },
           mergeImportedPackets: async (document) => { folds++; return document(); },
           makeCurrent: (document) => { current = document; },
           saveState: async () => {},
         });
         await poll.tick(); // the first answer always differs: recorded, then nothing to fold
         const revisionLength = poll.lastRevision().length;
         const began = performance.now();
         const times = [];
         const spans = [];
         for (let i = 0; i < ticks; i++) {
           const start = performance.now();
           await poll.tick();
           const end = performance.now();
           times.push(end - start);
           spans.push([performance.timeOrigin + start, performance.timeOrigin + end]);
         }
         const mean = (performance.now() - began) / ticks;
         // The bridge alone, for comparison: a round trip whose host does nothing, with an
         // empty reply and with a reply as long as the revision text.
         const meanOf = async (call) => {
           const start = performance.now();
           for (let i = 0; i < ticks; i++) await call();
           return (performance.now() - start) / ticks;
         };
         const invoke = window.__QUARTELA__.invoke;
         const emptyTrip = await meanOf(() => invoke("bench_sink", { text: "" }));
         const sizedTrip = await meanOf(() => invoke("bench_source", { size: revisionLength }));
         done({ times, spans, mean, folds, revisionLength, began: performance.timeOrigin + began, emptyTrip, sizedTrip });
       })().catch((error) => done({ error: String(error) }));`,
      TICKS,
    );
    if (page.error) throw new Error(page.error);
    const host = (await hostTimings(app)).filter(
      (t) => t.name === "import_revision" && t.received >= page.began && t.received <= page.began + page.mean * TICKS,
    );
    const hostTimes = host.map((t) => t.produced - t.received);
    const escapeTimes = host.map((t) => t.handed - t.produced);
    // Each tick with the host's record of its call: the page's clock has 1 ms steps, so only
    // the means over many ticks say how the rest splits between the two directions.
    const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
    const matched = page.spans
      .map(([start, end]) => [start, end, host.find((t) => t.received >= start - 1 && t.handed <= end + 1)])
      .filter(([, , record]) => record);
    const toHost = mean(matched.map(([start, , record]) => record.received - start));
    const toPage = mean(matched.map(([, end, record]) => end - record.handed));
    const tick = median(page.times);
    const hostPart = median(hostTimes);
    const hostMean = hostTimes.reduce((sum, t) => sum + t, 0) / hostTimes.length;
    console.log(`poll tick, unchanged folder of ${UPLOADS} uploads (revision text ${(page.revisionLength / 1e3).toFixed(0)} kB; folds after the first tick: ${page.folds - 1})`);
    console.log(`  whole tick as the page sees it: median ${tick.toFixed(2)} ms, 90th percentile ${percentile(page.times, 0.9).toFixed(2)} ms, mean of ${TICKS} in a row ${page.mean.toFixed(2)} ms`);
    console.log(`  host (import_revision reached the handler → reply made): median ${hostPart.toFixed(2)} ms, 90th percentile ${percentile(hostTimes, 0.9).toFixed(2)} ms, mean ${hostMean.toFixed(2)} ms (${host.length} calls)`);
    console.log(`  reply handed to the bridge (ASCII escaping): median ${median(escapeTimes).toFixed(2)} ms`);
    console.log(`  page and bridge (mean tick − mean host): ${(page.mean - hostMean).toFixed(2)} ms: page → host ${toHost.toFixed(2)} ms, reply → page ${toPage.toFixed(2)} ms (means over ${matched.length} ticks)`);
    console.log(`  bridge alone, mean round trip of a command that does nothing: ${page.emptyTrip.toFixed(2)} ms with an empty reply, ${page.sizedTrip.toFixed(2)} ms with a reply as long as the revision`);
    console.log(`  ${machineLoad()}`);
    console.log(`  goal: under 5 ms in all → ${page.mean.toFixed(2)} ms (mean), ${tick.toFixed(2)} ms (median)`);
  } finally {
    await app.stop();
    removeHome(home);
  }
});
