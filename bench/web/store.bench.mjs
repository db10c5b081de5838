// The document store through the real bridge, SQL plugin and SQLite file, in the real window:
// a document of about 100 MB saved and loaded; MB/s each way (printed, nothing asserted).
// Run after a build:  tests/e2e/run.sh build/quartela bench/web/store.bench.mjs
//
// The document layer and the fixtures are bundled with rolldown (Vite's bundler) and put into
// the running page, whose bridge they then use as the page's own store does.
import { test } from "node:test";
import { pageBundle } from "./page_bundle.mjs";
import { startApp } from "../../harness/window.mjs";

test("document store benchmark", { timeout: 900_000 }, async () => {
  const bundle = await pageBundle("__storeBench", { documentLayer: "web/document/index.ts", fixtures: "bench/web/fixtures.mjs" });
  const app = await startApp();
  try {
    await app.driver.executeScript(bundle);
    const figures = await app.inPage(
      `const done = arguments[0];
       (async () => {
         const { documentLayer, fixtures } = window.__storeBench;
         const store = documentLayer.createDocumentStore((cmd, args) => window.__QUARTELA__.invoke(cmd, args));
         const RUNS = 3;
         const time = async (call) => {
           await call(); // warm-up
           const began = performance.now();
           for (let run = 0; run < RUNS; run++) await call();
           return (performance.now() - began) / RUNS;
         };
         // 50 inspections × 100 observations, each with a 20 kB photo: about 100 MB of JSON.
         const properties = Array.from({ length: 10 }, (_, d) => fixtures.dwelling(d));
         const dataUrl = "data:image/jpeg;base64," + "A".repeat(20_000);
         const inspections = Array.from({ length: 50 }, (_, n) => fixtures.inspectionOf(n, properties[n % 10], 100, dataUrl));
         const loaded = await store.loadState();
         const document = { ...loaded, properties, inspections };
         const text = JSON.stringify(document);
         const db = await store.openSqlStore();
         // A new object each time: saving the very document that row 1 holds sends nothing.
         const save = await time(() => store.saveState({ ...document }));
         const load = await time(() => store.loadState());
         const upsert = await time(() => db.execute(documentLayer.UPSERT_STATE, [text]));
         const select = await time(() => db.select(documentLayer.SELECT_STATE));
         const back = await store.loadState();
         done({ size: text.length, save, load, upsert, select, same: JSON.stringify(back) === text });
       })().catch((error) => done({ error: String(error) }));`,
    );
    if (figures.error) throw new Error(figures.error);
    const mb = figures.size / 1e6;
    const rate = (ms) => `${(mb / (ms / 1000)).toFixed(1)} MB/s (${ms.toFixed(0)} ms)`;
    console.log(`document text: ${mb.toFixed(1)} MB; loaded back equal: ${figures.same}`);
    console.log(`saveState (stringify, page→host, SQLite upsert):   ${rate(figures.save)}`);
    console.log(`loadState (SQLite select, host→page, parse, fold): ${rate(figures.load)}`);
    console.log(`upsert statement of the text alone (page→host):    ${rate(figures.upsert)}`);
    console.log(`select statement of the text alone (host→page):    ${rate(figures.select)}`);
  } finally {
    await app.stop();
  }
});
