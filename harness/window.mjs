// End-to-end harness: starts WebKitWebDriver and, through it, the real program in its real
// window, with HOME and the XDG folders pointed at a fresh temporary folder.
import { Builder } from "selenium-webdriver";
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, rmSync, readdirSync, readFileSync, readlinkSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { DOCUMENT_LOADED_MARK } from "./pageMarks.mjs";
import { waitFor } from "./wait.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
/** Screenshots and rendered pages of the journeys and benchmarks. */
export const artifactsDir = path.resolve(here, "../tests/e2e/artifacts");

export const programPath = process.env.QUARTELA_BIN ?? path.resolve(here, "../build/quartela");

/** A TCP port on 127.0.0.1 that is free now. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(port, child) {
  await waitFor("WebKitWebDriver listening", async () => {
    if (child.exitCode !== null) throw new Error("WebKitWebDriver exited with " + child.exitCode);
    return (await fetch(`http://127.0.0.1:${port}/status`)).ok;
  });
}

/** Whether `pid` runs (a process that has ended but is not yet reaped does not). */
export function isRunning(pid) {
  try {
    return !/^\d+ \(.*\) Z/s.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}

/** Waits until every process of `pids` has ended (the program holds its data folder until then). */
export async function waitForExit(pids) {
  await waitFor("the program's processes ended", () => !pids.some(isRunning));
}

/** A fresh temporary HOME for runs that restart the program on the same data. */
export function makeHome() {
  return mkdtempSync(path.join(tmpdir(), "quartela-e2e-"));
}

// The web processes may still be writing their caches while they exit.
export function removeHome(home) {
  try {
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch {
    // a leftover temporary folder is not a test failure
  }
}

/** The per-user folders of a run, as the program derives them from HOME and XDG. */
export function userFolders(home) {
  return {
    home,
    data: path.join(home, ".local/share"),
    config: path.join(home, ".config"),
    cache: path.join(home, ".cache"),
    downloads: path.join(home, "Downloads"),
    appData: path.join(home, ".local/share/fr.ombrix.quartela"),
  };
}

/** The parent process id of `pid`, or null when it is gone. */
function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  } catch {
    return null;
  }
}

/** The processes whose parent is `pid`, as { pid, name }. */
export function childProcesses(pid) {
  const children = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || parentOf(entry) !== pid) continue;
    try {
      children.push({ pid: Number(entry), name: readFileSync(`/proc/${entry}/comm`, "utf8").trim() });
    } catch {
      // ended meanwhile
    }
  }
  return children;
}

/** The web processes of the program `pid` (/proc cuts their name, WebKitWebProcess, to 15 characters). */
export function webProcesses(pid) {
  return childProcesses(pid).filter((child) => child.name.startsWith("WebKitWebProc"));
}

/** Kills the web process of the program `pid` (SIGKILL), as a crash would end it, and waits until it is gone. */
export async function killWebProcess(pid) {
  const [victim] = webProcesses(pid);
  if (!victim) throw new Error("the program has no web process");
  process.kill(victim.pid, "SIGKILL");
  await waitFor("the killed web process gone", () => !webProcesses(pid).some((child) => child.pid === victim.pid));
}

/** What the open descriptors of `pid` point at ("socket:[123]", a path, ...). */
export function openDescriptors(pid) {
  return describedDescriptors(pid).map((descriptor) => descriptor.target);
}

/** The open descriptors of `pid` as { fd, target, closeOnExec }. */
export function describedDescriptors(pid) {
  const descriptors = [];
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    try {
      const target = readlinkSync(`/proc/${pid}/fd/${fd}`);
      const flags = /^flags:\s+([0-7]+)$/m.exec(readFileSync(`/proc/${pid}/fdinfo/${fd}`, "utf8"))[1];
      descriptors.push({ fd: Number(fd), target, closeOnExec: (parseInt(flags, 8) & 0o2000000) !== 0 });
    } catch {
      // closed meanwhile
    }
  }
  return descriptors;
}

/** The TCP sockets of this network namespace (IPv4 and IPv6), as { localPort, remotePort, sent, unread, inode }. */
function tcpSockets() {
  const sockets = [];
  const port = (address) => parseInt(address.split(":").at(-1), 16);
  for (const table of ["/proc/net/tcp", "/proc/net/tcp6"]) {
    let lines = [];
    try {
      lines = readFileSync(table, "utf8").trim().split("\n").slice(1);
    } catch {
      continue;
    }
    for (const line of lines) {
      const fields = line.trim().split(/\s+/);
      const [sent, unread] = fields[4].split(":").map((hex) => parseInt(hex, 16));
      sockets.push({ localPort: port(fields[1]), remotePort: port(fields[2]), sent, unread, inode: fields[9] });
    }
  }
  return sockets;
}

/** The inodes of the TCP sockets of this network namespace whose local port is `port`. */
export function socketInodesOnPort(port) {
  return new Set(tcpSockets().filter((socket) => socket.localPort === port).map((socket) => socket.inode));
}

/**
 * The kernel's queues of the TCP socket from `localPort` to `remotePort`: bytes sent but not yet
 * acknowledged by the peer, and bytes received but not yet read by the socket's owner; null when
 * there is no such socket.
 */
export function tcpQueues(localPort, remotePort) {
  const socket = tcpSockets().find((socket) => socket.localPort === localPort && socket.remotePort === remotePort);
  return socket ? { sent: socket.sent, unread: socket.unread } : null;
}

/** The shown texts of every element matching `selector`, read in one step (rows may be redrawn meanwhile). */
export function shownTexts(driver, selector) {
  return driver.executeScript("return [...document.querySelectorAll(arguments[0])].map((element) => element.innerText)", selector);
}

/** The environment of a program run on `home`: HOME and the XDG folders inside it, plus `extra`. */
export function programEnv(home, extra = {}) {
  const folders = userFolders(home);
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: folders.data,
    XDG_CONFIG_HOME: folders.config,
    XDG_CACHE_HOME: folders.cache,
    ...extra,
  };
  delete env.XDG_DOWNLOAD_DIR;
  return env;
}

/**
 * Starts the program and a WebDriver session on it. `home` reuses a folder (to restart on the
 * same data); otherwise a fresh temporary one is made and removed by `stop()`. `softFileLimit`
 * starts it with that soft limit on open descriptors, as a desktop session does. `target`
 * ("127.0.0.1:port") drives a program already started with that inspector address in
 * WEBKIT_INSPECTOR_SERVER instead of starting one; `stop()` then leaves it running. Unless
 * `loaded` is false, it returns once the page has loaded its document, as a user would wait
 * for the screens to show their data.
 */
export async function startApp({ home, binary = programPath, softFileLimit, target, loaded = true } = {}) {
  const ownHome = !home;
  home = home ?? makeHome();
  const folders = userFolders(home);
  const env = programEnv(home);
  const port = await freePort();
  const driverArgs = [`--port=${port}`, ...(target ? [`--target=${target}`] : [])];
  const driverCommand = softFileLimit
    ? ["sh", ["-c", `ulimit -Sn ${Number(softFileLimit)} && exec WebKitWebDriver ${driverArgs.join(" ")}`]]
    : ["WebKitWebDriver", driverArgs];
  const driverProcess = spawn(...driverCommand, { env, stdio: ["ignore", "ignore", "pipe"] });
  let driverErrors = "";
  driverProcess.stderr.on("data", (chunk) => {
    driverErrors += chunk;
    if (process.env.QUARTELA_E2E_VERBOSE) process.stderr.write(chunk);
  });
  // Drivers connected later to the running program (`reattach`), ended with the run.
  const attachedDrivers = [];
  try {
    await waitForDriver(port, driverProcess);
    let driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities(target ? { browserName: "Quartela" } : { browserName: "Quartela", "webkitgtk:browserOptions": { binary, args: [] } })
      .build();
    await driver.manage().setTimeouts({ script: 120_000 });
    const app = {
      get driver() {
        return driver;
      },
      home,
      folders,
      /** Calls a command through the page's bridge: { ok: true, value } or { ok: false, error }. */
      async invoke(cmd, args = {}) {
        return driver.executeAsyncScript(
          `const [cmd, args, done] = arguments;
           window.__QUARTELA__.invoke(cmd, args).then(
             (value) => done({ ok: true, value }),
             (error) => done({ ok: false, error, errorType: typeof error }));`,
          cmd,
          args,
        );
      },
      /** True once the page's load has delivered the stored document. */
      isLoaded: () => app.hasMark(DOCUMENT_LOADED_MARK),
      waitForLoad: () => app.waitForMark(DOCUMENT_LOADED_MARK),
      /** True once the page has set the performance mark `name`. */
      async hasMark(name) {
        return driver.executeScript("return performance.getEntriesByName(arguments[0], 'mark').length > 0", name);
      },
      waitForMark: (name, timeoutMs) => waitFor(`the page's mark ${name}`, () => app.hasMark(name), { timeoutMs }),
      /** The page's clock (performance.now()). */
      pageNow: () => driver.executeScript("return performance.now()"),
      /**
       * Waits until `count` ticks of the poll that marks `mark` (pageMarks.mjs) have ended, each
       * begun after the previous one ended, the first begun after this call: the poll has looked
       * `count` times at what the test changed before.
       */
      async waitForPollTicks(mark, count = 1) {
        let after = await app.pageNow();
        for (let tick = 1; tick <= count; tick++) {
          after = await waitFor(`tick ${tick} of ${mark}`, () =>
            driver.executeScript(
              `const [mark] = performance.getEntriesByName(arguments[0], "mark");
               return mark && mark.detail.startedAt >= arguments[1] ? mark.startTime : null;`,
              mark,
              after,
            ),
          );
        }
      },
      /**
       * Starts a fresh record of the notices shown from now on (a timer may empty the notice line
       * at any moment, before a look at the window could see it). A text that stays shown is not
       * recorded again.
       */
      async recordNotices() {
        await driver.executeScript(`
          window.__e2eNotices = [];
          if (window.__e2eNoticeObserver) return;
          let shown = document.querySelector(".toast")?.textContent ?? "";
          window.__e2eNoticeObserver = new MutationObserver(() => {
            const text = document.querySelector(".toast")?.textContent ?? "";
            if (text !== shown && text !== "") window.__e2eNotices.push(text);
            shown = text;
          });
          window.__e2eNoticeObserver.observe(document.body, { childList: true, subtree: true, characterData: true });`);
      },
      /** The notices shown since recordNotices(). */
      async notices() {
        const notices = await driver.executeScript("return window.__e2eNotices ?? null");
        if (!notices) throw new Error("no record of notices on this page: call recordNotices() first");
        return notices;
      },
      /** Waits until a notice recorded since recordNotices() is `text` (or passes `text` as a function); gives it. */
      waitForNotice(text) {
        const matches = typeof text === "function" ? text : (notice) => notice === text;
        return waitFor(`the notice ${typeof text === "function" ? text : JSON.stringify(text)}`, async () => (await app.notices()).find(matches));
      },
      /** Runs an async function body in the page; `done(result)` ends it. */
      async inPage(body, ...args) {
        return driver.executeAsyncScript(body, ...args);
      },
      /** The program's process id (a child of WebKitWebDriver). */
      programPid() {
        const program = childProcesses(driverProcess.pid).find((child) => !child.name.startsWith("WebKit"));
        if (!program) throw new Error("the program's process was not found");
        return program.pid;
      },
      /**
       * WebKit ends the WebDriver session when the page's web process ends. This opens a new one
       * on the running program, through a second WebKitWebDriver connected to the program's
       * inspector address, and makes it `app.driver`.
       */
      async reattach() {
        const inspector = readFileSync(`/proc/${app.programPid()}/environ`, "utf8")
          .split("\0")
          .find((variable) => variable.startsWith("WEBKIT_INSPECTOR_SERVER="))
          .slice("WEBKIT_INSPECTOR_SERVER=".length);
        const attachedPort = await freePort();
        const attached = spawn("WebKitWebDriver", [`--port=${attachedPort}`, `--target=${inspector}`], {
          env,
          stdio: ["ignore", "ignore", "ignore"],
        });
        attachedDrivers.push(attached);
        await waitForDriver(attachedPort, attached);
        // The program takes a new session once WebKit has ended the one of the dead page.
        driver = await waitFor("a WebDriver session on the running program", () =>
          new Builder().usingServer(`http://127.0.0.1:${attachedPort}`).withCapabilities({ browserName: "Quartela" }).build(),
        );
        await driver.manage().setTimeouts({ script: 120_000 });
      },
      async screenshot(name) {
        mkdirSync(artifactsDir, { recursive: true });
        // The window's picture lags the page: let two frames be drawn first.
        await driver.executeAsyncScript(
          "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));",
        );
        const file = path.join(artifactsDir, name + ".png");
        writeFileSync(file, await driver.takeScreenshot(), "base64");
        return file;
      },
      async stop() {
        const programs = childProcesses(driverProcess.pid).map((child) => child.pid);
        try {
          // A session attached to the running program leaves its window open when it ends.
          if (attachedDrivers.length > 0) await driver.close();
          await driver.quit();
        } catch {
          // the window may already be gone
        }
        driverProcess.kill();
        for (const attached of attachedDrivers) attached.kill();
        await waitForExit(programs);
        if (ownHome) removeHome(home);
      },
    };
    if (loaded) await app.waitForLoad();
    return app;
  } catch (error) {
    driverProcess.kill();
    for (const attached of attachedDrivers) attached.kill();
    if (ownHome) removeHome(home);
    throw new Error(String(error) + (driverErrors ? "\n" + driverErrors : ""));
  }
}

/**
 * Starts the program as a user would (no WebDriver) with the running copy's folders and
 * display; resolves with its status, what it wrote and how long it ran.
 */
export function startSecondCopy(home, binary = programPath) {
  const env = programEnv(home);
  delete env.WEBKIT_INSPECTOR_SERVER;
  return new Promise((resolve, reject) => {
    const began = performance.now();
    const child = spawn(binary, [], { env, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    child.stdout.on("data", (chunk) => (output += chunk));
    child.stderr.on("data", (chunk) => (output += chunk));
    // A copy that stays is the fault under test: end it rather than hang the run (a copy that
    // hands over ends within a second or two on an idle machine).
    const limit = setTimeout(() => child.kill("SIGKILL"), 120_000);
    child.on("error", reject);
    child.on("exit", (code, signal) => {
      clearTimeout(limit);
      resolve({ code, signal, output, seconds: (performance.now() - began) / 1000 });
    });
  });
}
