// What the window benchmarks share: the data folders of a run written as the program and its
// sync server write them, a start of the program whose exec moment is known to the
// nanosecond, the page's performance timeline, and the resident memory of the program's
// own process tree (the program and its web processes, not other programs on the machine).
import { chmodSync, cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import path from "node:path";
import { makeHome, programPath, removeHome, startApp, userFolders } from "../../harness/window.mjs";

/** Compact JSON with every object's keys in ascending order, as the host stores uploads. */
export function sortedJson(value) {
  if (Array.isArray(value)) return "[" + value.map(sortedJson).join(",") + "]";
  if (value !== null && typeof value === "object") {
    const keys = Object.keys(value).filter((key) => value[key] !== undefined).sort();
    return "{" + keys.map((key) => JSON.stringify(key) + ":" + sortedJson(value[key])).join(",") + "}";
  }
  return JSON.stringify(value);
}

/** An upload as the sync server stores it: {data, exportedAt}, keys sorted; gives its size in bytes. */
export function writeUpload(folders, document, packetId, exportedAt, deviceId = "bench-phone") {
  const folder = path.join(folders.appData, "imports");
  mkdirSync(folder, { recursive: true });
  const text = sortedJson({ data: { ...document, packetId }, exportedAt });
  writeFileSync(path.join(folder, `${packetId}-${deviceId}.json`), text);
  return Buffer.byteLength(text);
}

/** A HOME whose data folder is a copy of `template`'s (so that each start finds the same files). */
export function copyHome(template) {
  const home = makeHome();
  cpSync(userFolders(template).appData, userFolders(home).appData, { recursive: true });
  return home;
}

/**
 * Starts the program through a small script that writes its process id and the wall clock (ns)
 * just before it execs the program, so the start is known without the driver's delays.
 * Gives { app, pid, execMs } with execMs on the same clock as performance.timeOrigin.
 */
export async function launch({ home, binary = programPath }) {
  const folder = mkdtempSync(path.join(tmpdir(), "quartela-launch-"));
  const stamp = path.join(folder, "exec");
  const wrapper = path.join(folder, "quartela");
  writeFileSync(wrapper, `#!/bin/sh\necho "$$ $(date +%s%N)" > '${stamp}'\nexec '${binary}' "$@"\n`);
  chmodSync(wrapper, 0o755);
  try {
    const app = await startApp({ home, binary: wrapper });
    const [pid, ns] = readFileSync(stamp, "utf8").trim().split(" ");
    return { app, pid: Number(pid), execMs: Number(BigInt(ns) / 1000n) / 1000 };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** The page's timeline: each mark, paint entry and navigation milestone at its wall-clock moment (ms). */
export async function pageTimeline(app) {
  return app.driver.executeScript(`
    const at = (t) => performance.timeOrigin + t;
    const byName = {};
    for (const e of performance.getEntriesByType("mark")) byName[e.name] ??= at(e.startTime);
    for (const e of performance.getEntriesByType("paint")) byName["paint:" + e.name] = at(e.startTime);
    const navigation = performance.getEntriesByType("navigation")[0];
    if (navigation) {
      byName["page:response-end"] = at(navigation.responseEnd);
      byName["page:dom-content-loaded"] = at(navigation.domContentLoadedEventEnd);
      byName["page:load-event"] = at(navigation.loadEventEnd);
    }
    return { timeOrigin: performance.timeOrigin, byName };`);
}

/** Host timings recorded by the benchmark build (bench/shell/host_timing.hpp), times in ms. */
export async function hostTimings(app) {
  const reply = await app.invoke("bench_host_timings");
  if (!reply.ok) throw new Error("bench_host_timings: " + reply.error + " (run this with build/quartela_bench_host)");
  return reply.value.map((t) => ({ ...t, received: t.receivedUs / 1000, produced: t.producedUs / 1000, handed: t.handedUs / 1000 }));
}

// Clock ticks of /proc/<pid>/stat (USER_HZ).
const TICK_MS = 10;

/** Parent and start (ms after boot, 10 ms steps) of a process, from /proc/<pid>/stat. */
function processStat(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return { parent: Number(fields[1]), startMs: Number(fields[19]) * TICK_MS };
  } catch {
    return undefined;
  }
}

/** Proportional set size (kB) of a process, from /proc/<pid>/smaps_rollup; NaN when unreadable. */
function pssKb(pid) {
  try {
    return Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))?.[1] ?? NaN);
  } catch {
    return NaN;
  }
}

/**
 * The processes of `pid`'s tree (itself first): name, resident memory (kB), proportional set
 * size (kB: shared pages counted once across processes) and start in ms after the first one's
 * (10 ms steps); `kb` and `pssKb` are their sums.
 */
export function residentKb(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const parent = processStat(entry)?.parent;
    if (parent === undefined) continue;
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const processes = [];
  const queue = [pid];
  while (queue.length > 0) {
    const current = queue.shift();
    try {
      const status = readFileSync(`/proc/${current}/status`, "utf8");
      processes.push({
        name: /Name:\s+(\S+)/.exec(status)?.[1],
        kb: Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0),
        pssKb: pssKb(current),
        startMs: processStat(current).startMs,
      });
    } catch {
      // gone meanwhile
    }
    queue.push(...(children.get(current) ?? []));
  }
  const first = processes[0]?.startMs ?? 0;
  for (const process of processes) process.startMs -= first;
  const sum = (key) => processes.reduce((total, process) => total + process[key], 0);
  return { kb: sum("kb"), pssKb: sum("pssKb"), processes };
}

/** The machine's load while the figures were taken: they are only comparable at a like load. */
export function machineLoad() {
  return `load average ${loadavg().map((value) => value.toFixed(1)).join(" ")} on ${cpus().length} CPUs`;
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

export { removeHome, userFolders };
