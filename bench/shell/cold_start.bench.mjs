// Cold start without WebDriver (prints figures, asserts nothing): from the exec of the program
// to the page's first command reaching the host, median of 10 runs, with the split by stage.
// Then the same start against the floor of any program on this stack (build/quartela_bench_floor,
// bench/shell/floor_program.cpp: a GTK window with a web view made as ours, loading an inline
// page whose script posts one message as it first runs), the two started in turn, 10 runs
// each: the program's exec to its page's first command reaching the host against the floor's
// exec to its page's message reaching it; both medians and their ratio.
// The benchmark build prints its start-up milestones with their CLOCK_MONOTONIC time when
// QUARTELA_START_TRACE is set (bench/shell/start_trace.hpp); node's hrtime reads the same
// clock, so the runner's time just before spawning the program is the start of each run.
// The runs share one HOME after an unmeasured first run: a start on existing data, with the
// system's file cache warm, as a user sees it every morning.
// Run (after a build, as root for the network namespace or as any user under Xvfb):
//   tests/e2e/run.sh build/quartela_bench_host bench/shell/cold_start.bench.mjs
import { test } from "node:test";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { programEnv } from "../../harness/window.mjs";
import { machineLoad, median } from "./launch_support.mjs";

const RUNS = 10;
const binary = process.env.QUARTELA_BIN;

// Each stage ends at its milestone; a stage whose milestone did not come is left out.
const STAGES = [
  ["exec and library loading", "main"],
  ["allocator re-exec", "main#2"],
  ["program library load", "loaded"],
  ["context, GTK, window and web view", "setup"],
  ["web process spawn (beside the setup hook)", "load-started"],
  ["page request until its first bytes", "load-committed"],
  ["page load and script start", "first-command"],
  ["first reply", "first-reply"],
];
// A page that sends no command at start ends with its load.
const STAGES_WITHOUT_COMMAND = [...STAGES.slice(0, 6), ["page load and script run", "load-finished"]];

// Starts `program` once; resolves with each milestone's time in ms after the spawn.
function startOnce(env, program = binary) {
  return new Promise((resolve, reject) => {
    const marks = {};
    let command = null;
    const began = process.hrtime.bigint();
    const child = spawn(program, [], { env, stdio: ["ignore", "ignore", "pipe"] });
    let pending = "";
    let settleTimer = null;
    const finish = () => {
      clearTimeout(settleTimer);
      clearTimeout(limit);
      child.kill("SIGTERM");
    };
    child.stderr.on("data", (chunk) => {
      pending += chunk;
      const lines = pending.split("\n");
      pending = lines.pop();
      for (const line of lines) {
        const [tag, name, ns, detail] = line.split(" ");
        if (tag !== "quartela-start") continue;
        const key = marks[name] === undefined ? name : name + "#2";
        marks[key] = Number(BigInt(ns) - began) / 1e6;
        if (name === "first-command") command = detail;
        if (name === "first-reply") finish();
        // A page that sends no command at start: its load is the last milestone.
        if (name === "load-finished") settleTimer = setTimeout(finish, 3000);
      }
    });
    const limit = setTimeout(finish, 30_000);
    child.on("error", reject);
    child.on("exit", () => {
      finish();
      resolve({ marks, command });
    });
  });
}

// Ten measured starts after an unmeasured one; prints the median total and each stage's median.
async function series(title, env) {
  await startOnce(env);
  const runs = [];
  for (let run = 0; run < RUNS; run++) {
    runs.push(await startOnce(env));
    // The web processes end once the program has gone.
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  const end = runs.every((r) => r.marks["first-command"] !== undefined) ? "first-command" : "load-finished";
  const totals = runs.map((r) => r.marks[end]);
  const target = end === "first-command" ? `the page's first command (${runs[0].command})` : "the page's load (it sent no command)";
  console.log(`${title}: exec to ${target}: median ${median(totals).toFixed(0)} ms (runs: ${totals.map((t) => t.toFixed(0)).join(", ")})`);
  let previous = null;
  for (const [label, milestone] of end === "first-command" ? STAGES : STAGES_WITHOUT_COMMAND) {
    if (runs.some((r) => r.marks[milestone] === undefined)) continue;
    const spans = runs.map((r) => r.marks[milestone] - (previous ? r.marks[previous] : 0));
    console.log(`  ${label.padEnd(44)} ${median(spans).toFixed(1).padStart(7)} ms`);
    previous = milestone;
  }
  if (runs.every((r) => r.marks["window-mapped"] !== undefined)) {
    console.log(`  (window mapped at ${median(runs.map((r) => r.marks["window-mapped"])).toFixed(0)} ms)`);
  }
}

// One unmeasured start of each, then RUNS starts of each in turn, so that both see the same
// machine load; prints both medians of exec to the first script's message and their ratio.
async function againstFloor(env) {
  const floor = path.join(path.dirname(binary), "quartela_bench_floor");
  await startOnce(env);
  await startOnce(env, floor);
  const program = [];
  const bare = [];
  for (let run = 0; run < RUNS; run++) {
    program.push((await startOnce(env)).marks["first-command"]);
    await new Promise((resolve) => setTimeout(resolve, 300));
    bare.push((await startOnce(env, floor)).marks["first-command"]);
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  const runs = (values) => values.map((t) => t.toFixed(0)).join(", ");
  console.log(`against the floor (${machineLoad()}), ${RUNS} starts each, in turn:`);
  console.log(`  Quartela, exec to the page's first command reaching the host: median ${median(program).toFixed(0)} ms (runs: ${runs(program)})`);
  console.log(`  floor, exec to its inline page's first script message:        median ${median(bare).toFixed(0)} ms (runs: ${runs(bare)})`);
  console.log(`  ratio Quartela / floor: ${(median(program) / median(bare)).toFixed(2)} ×`);
}

test("cold start without the driver", { timeout: 900_000 }, async () => {
  const home = mkdtempSync(path.join(tmpdir(), "quartela-cold-"));
  const env = programEnv(home, { QUARTELA_START_TRACE: "1" });
  delete env.WEBKIT_INSPECTOR_SERVER;
  delete env.GLIBC_TUNABLES;
  delete env.Malloc;
  try {
    await series("cold start", env);
    // What the allocator re-exec costs: the same start with its settings already given.
    await series("same, allocator settings given (no re-exec)", {
      ...env,
      GLIBC_TUNABLES: "glibc.malloc.hugetlb=1",
      Malloc: "1",
    });
    await againstFloor(env);
  } finally {
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
});
