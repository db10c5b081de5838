// How often the home comes back when the page's web process is killed, for two programs side by
// side in the same run (prints figures, asserts nothing). Each kill is made on a fresh start with
// three stored dwellings, once the home shows them; the home counts as back when a WebDriver
// session opened again on the program sees the three dwellings drawn within the harness's wait
// (60 s). The time is taken from the kill to that sight, WebDriver's polling included.
//
// Run after a build (as root for the network namespace), naming the program to compare with:
//   WEB_PROCESS_BASELINE=/path/to/other/quartela tests/e2e/run.sh build/quartela bench/shell/web_process.bench.mjs
// WEB_PROCESS_KILLS sets the number of kills per program (5).
import { test } from "node:test";
import { generateDocument } from "../../harness/fixtures.mjs";
import { writeStoredRow } from "../../harness/storedRow.mjs";
import { waitFor } from "../../harness/wait.mjs";
import { isRunning, killWebProcess, makeHome, programPath, removeHome, shownTexts, startApp } from "../../harness/window.mjs";
import { machineLoad, median } from "./launch_support.mjs";

const KILLS = Number(process.env.WEB_PROCESS_KILLS ?? 5);
const CARDS = ".property-grid .property-card";

const threeCards = (app) =>
  waitFor("the three stored dwellings drawn", () => shownTexts(app.driver, CARDS), { accept: (texts) => texts?.length === 3 });

/** One kill on a fresh start of `binary`: the seconds until the home was back, or null. */
async function killOnce(binary) {
  const home = makeHome();
  const stored = generateDocument({ sizeBytes: 20_000, properties: 3, photoBytes: 2_000 });
  stored.inspections = [];
  writeStoredRow(home, stored);
  const app = await startApp({ home, binary });
  const pid = app.programPid();
  try {
    await threeCards(app);
    await killWebProcess(pid);
    const killed = performance.now();
    try {
      await app.reattach();
      await threeCards(app);
      return (performance.now() - killed) / 1000;
    } catch {
      return null;
    }
  } finally {
    await app.stop().catch(() => {
      // A window left without a page: its program is ended here.
      if (isRunning(pid)) process.kill(pid, "SIGKILL");
      return app.stop();
    });
    removeHome(home);
  }
}

test("the home back after a killed web process, two programs side by side", async () => {
  const programs = [
    ["baseline", process.env.WEB_PROCESS_BASELINE],
    ["this build", programPath],
  ].filter(([, binary]) => binary);
  const results = programs.map(([label, binary]) => ({ label, binary, seconds: [] }));
  // Alternated, so that both meet the same moments of the machine.
  for (let kill = 0; kill < KILLS; kill++) {
    for (const result of results) result.seconds.push(await killOnce(result.binary));
  }
  console.log(`\nthe home back after a killed web process (${KILLS} kills each, one per fresh start; ${machineLoad()})`);
  for (const { label, binary, seconds } of results) {
    const back = seconds.filter((value) => value !== null);
    const time = back.length ? `, median ${median(back).toFixed(1)} s from the kill to the drawn dwellings` : "";
    console.log(`  ${label.padEnd(11)} ${back.length} of ${KILLS}${time}  (${binary})`);
  }
});
