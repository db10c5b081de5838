// Shell benchmarks in the real window (prints figures, asserts nothing):
//   cold start to the page's first bridge reply (median of 5), bridge throughput for 1 KB to
//   100 MB texts in each direction, resident memory of the program and its web processes.
// Run (after a build, as root for the network namespace or as any user under Xvfb):
//   tests/e2e/run.sh build/quartela_bench_host bench/shell/bridge.bench.mjs
import { test } from "node:test";
import { execFileSync } from "node:child_process";
import { startApp } from "../../harness/window.mjs";
import { median } from "./launch_support.mjs";

function residentKb() {
  const out = execFileSync("ps", ["-eo", "rss=,comm="], { encoding: "utf8" });
  let total = 0;
  for (const line of out.split("\n")) {
    const [rss, ...name] = line.trim().split(/\s+/);
    if (/quartela|WebKitWebProces|WebKitNetworkPr/.test(name.join(" "))) total += Number(rss);
  }
  return total;
}


test("bridge benchmarks", { timeout: 900_000 }, async () => {
  const starts = [];
  for (let run = 0; run < 5; run++) {
    const began = performance.now();
    const app = await startApp({ loaded: false });
    await app.invoke("bench_sink", { text: "" });
    starts.push(performance.now() - began);
    await app.stop();
  }
  console.log(`cold start to first bridge reply: median ${median(starts).toFixed(0)} ms (runs: ${starts.map((s) => s.toFixed(0)).join(", ")})`);

  const app = await startApp();
  try {
    console.log(`resident memory after start: ${(residentKb() / 1024).toFixed(1)} MB`);
    for (const size of [1e3, 1e6, 1e7, 1e8]) {
      const figures = await app.inPage(
        `const [size, done] = arguments;
         const invoke = window.__QUARTELA__.invoke;
         (async () => {
           const text = "x".repeat(size);
           // Whole loops are timed: the page's clock is too coarse for one small call.
           const repeat = Math.max(5, Math.min(200, Math.round(2e7 / size)));
           const time = async (call) => {
             await call(); // warm-up: the first call of a size grows the heaps of both processes
             const began = performance.now();
             for (let i = 0; i < repeat; i++) await call();
             return (performance.now() - began) / repeat;
           };
           const up = await time(() => invoke("bench_sink", { text }));
           const down = await time(() => invoke("bench_source", { size }));
           const echo = await time(() => invoke("bench_echo", { text }));
           done({ up, down, echo });
         })().catch((e) => done({ error: String(e) }));`,
        size,
      );
      if (figures.error) throw new Error(figures.error);
      const mb = size / 1e6;
      console.log(
        `${(size / 1e3).toString().padStart(6)} KB: page→host ${(mb / (figures.up / 1000)).toFixed(1)} MB/s, ` +
          `host→page ${(mb / (figures.down / 1000)).toFixed(1)} MB/s, round trip ${figures.echo.toFixed(1)} ms`,
      );
    }
    console.log(`resident memory after the 100 MB round trips: ${(residentKb() / 1024).toFixed(1)} MB`);
  } finally {
    await app.stop();
  }
});
