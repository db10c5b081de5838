// What the host process keeps after large documents have crossed the bridge (prints figures,
// asserts nothing): its resident memory after start, after a save and a load of a 100 MB row
// through the SQL plugin, after 300 read_imports of a 10 MB upload folder, and 10 s later.
// Run after a build (as root for the network namespace):
//   tests/e2e/run.sh build/quartela bench/shell/host_memory.bench.mjs
import { test } from "node:test";
import { readFileSync } from "node:fs";
import { makeJpegDataUrl } from "../../harness/fixtures.mjs";
import { dwelling, inspectionOf } from "../web/fixtures.mjs";
import { machineLoad, writeUpload } from "./launch_support.mjs";
import { makeHome, startApp, userFolders } from "../../harness/window.mjs";

const residentMb = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) / 1024;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test("host memory benchmark", { timeout: 900_000 }, async () => {
  const home = makeHome();
  const properties = Array.from({ length: 4 }, (_, d) => dwelling(d));
  const dataUrl = makeJpegDataUrl(15_000);
  let received = 0;
  for (let n = 0; n < 2; n++) {
    const inspections = Array.from({ length: 5 }, (_, i) => inspectionOf(n * 5 + i, properties[i % 4], 100, dataUrl));
    received += writeUpload(userFolders(home), { properties, inspections }, `bench-${n}`, "2026-01-01T00:00:00.000Z");
  }
  const app = await startApp({ home });
  try {
    const pid = app.programPid();
    const print = (what) => console.log(`${what}: host ${residentMb(pid).toFixed(0)} MB`);
    console.log(machineLoad());
    print("after start");
    const document = await app.inPage(
      `const done = arguments[0];
       (async () => {
         const invoke = window.__QUARTELA__.invoke;
         const db = await invoke("plugin:sql|load", { db: "sqlite:quartela.sqlite" });
         const text = JSON.stringify({ big: "data:image/jpeg;base64," + "A".repeat(100e6), note: "été « ok » 🏠" });
         await invoke("plugin:sql|execute", { db, query: "CREATE TABLE IF NOT EXISTS app_state (id INTEGER PRIMARY KEY CHECK (id = 1), data_json TEXT NOT NULL)", values: [] });
         await invoke("plugin:sql|execute", { db, query: "INSERT INTO app_state(id,data_json) VALUES(1,?) ON CONFLICT(id) DO UPDATE SET data_json=excluded.data_json", values: [text] });
         done(text.length);
       })().catch((error) => done(String(error)));`,
    );
    print(`after saving a ${(document / 1e6).toFixed(0)} MB row`);
    await app.inPage(
      `const done = arguments[0];
       window.__QUARTELA__.invoke("plugin:sql|select", { db: "sqlite:quartela.sqlite", query: "SELECT data_json FROM app_state WHERE id = 1", values: [] })
         .then((rows) => done(rows[0].data_json.length), (error) => done(String(error)));`,
    );
    print("after loading it");
    const began = performance.now();
    const count = await app.inPage(
      `const done = arguments[0];
       (async () => {
         let size = 0;
         for (let i = 0; i < 300; i++) size = JSON.stringify(await window.__QUARTELA__.invoke("read_imports", {})).length;
         done(size);
       })().catch((error) => done(String(error)));`,
    );
    console.log(`300 read_imports of ${(received / 1e6).toFixed(1)} MB (reply ${(count / 1e6).toFixed(1)} MB): ${((performance.now() - began) / 300).toFixed(0)} ms each`);
    print("after 300 read_imports");
    await pause(10_000);
    print("10 s later");
  } finally {
    await app.stop();
  }
});
