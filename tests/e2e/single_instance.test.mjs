// A second start of the program on the same data: it brings the running copy's window to the
// front and ends with status 0; the running copy keeps its data, its commands, its sync server
// and its pairing code.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import { startApp, startSecondCopy, makeHome, removeHome } from "../../harness/window.mjs";

let home;
let app;
before(async () => {
  home = makeHome();
  app = await startApp({ home });
});
after(async () => {
  await app?.stop();
  removeHome(home);
});

async function pageHasFocus() {
  return app.inPage(`arguments[arguments.length - 1](document.hasFocus());`);
}

test("a second start presents the running window and ends, leaving the first copy working", async (t) => {
  // startApp returned once the page's document was loaded: its database is open.
  const infoBefore = (await app.invoke("pairing_info")).value;
  const dataBefore = readdirSync(app.folders.appData).sort();

  // Without a window manager, X gives the keyboard to the window under the pointer (the middle
  // of the screen): moving the window away from it takes the focus from the page.
  await app.driver.manage().window().setRect({ x: 1000, y: 700 });
  assert.equal(await pageHasFocus(), false, "the page still has the focus after the move");

  const second = await startSecondCopy(app.home);
  assert.deepEqual({ code: second.code, signal: second.signal }, { code: 0, signal: null }, second.output);
  assert.equal(second.output, "");
  t.diagnostic(`second copy ended after ${second.seconds.toFixed(2)} s`);

  assert.equal(await pageHasFocus(), true, "the running window was not brought to the front");

  // The first copy is untouched: same folder contents, same pairing code, commands answered.
  assert.deepEqual(readdirSync(app.folders.appData).sort(), dataBefore);
  const infoAfter = (await app.invoke("pairing_info")).value;
  assert.equal(infoAfter.code, infoBefore.code);
  assert.deepEqual(await app.invoke("read_imports"), { ok: true, value: [] });
  if (!process.env.QUARTELA_E2E_ADDRESS) {
    t.diagnostic("no network namespace: the sync server is not reached");
    return;
  }
  const health = await fetch(`http://${infoAfter.host}:${infoAfter.port}/health`);
  assert.equal(health.status, 200);
});

test("every later start is handed over the same way", async () => {
  for (let run = 0; run < 3; run++) {
    const second = await startSecondCopy(app.home);
    assert.deepEqual({ code: second.code, output: second.output }, { code: 0, output: "" }, `start ${run + 1}`);
  }
  assert.deepEqual(await app.invoke("import_revision"), { ok: true, value: "" });
});

test("once the running copy has ended, the next start runs on the same data", async () => {
  await app.stop();
  app = await startApp({ home });
  assert.deepEqual(await app.invoke("import_revision"), { ok: true, value: "" });
});
