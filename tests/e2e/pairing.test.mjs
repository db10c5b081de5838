// A phone (the simulator) pairs with the running program through the link of pairing_info,
// fetches the desktop's document and uploads its own, which lands in the imports folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { startApp } from "../../harness/window.mjs";
import { pairAndSync } from "../../harness/phone_simulator.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

test("a phone pairs by the link, bootstraps and uploads; the revision changes", async (t) => {
  if (!process.env.QUARTELA_E2E_ADDRESS) {
    t.skip("needs the end-to-end network namespace: the server listens on the default-route address");
    return;
  }
  const desktopDoc = { properties: [{ id: "p1", name: "Studio Gambetta" }], inspections: [] };
  assert.deepEqual(await app.invoke("set_pairing_data", { data: desktopDoc }), { ok: true, value: null });
  const info = (await app.invoke("pairing_info")).value;
  const before = (await app.invoke("import_revision")).value;

  const result = await pairAndSync(info.qr, { sizeBytes: 300_000 });
  assert.equal(result.target.host, process.env.QUARTELA_E2E_ADDRESS);
  assert.deepEqual(result.bootstrap.data, desktopDoc);
  assert.equal(result.upload.status, 200);

  const imports = path.join(app.folders.appData, "imports");
  assert.deepEqual(readdirSync(imports), [result.fileName]);
  const stored = JSON.parse(readFileSync(path.join(imports, result.fileName), "utf8"));
  assert.equal(stored.data.packetId, result.packetId);

  const after = (await app.invoke("import_revision")).value;
  assert.notEqual(after, before);
  assert.ok(after.startsWith(result.fileName + ":"), after);
  const status = (await app.invoke("pairing_transfer_status")).value;
  assert.deepEqual(status, { in_progress: false, completed: true });
  const next = (await app.invoke("pairing_info")).value;
  assert.notEqual(next.code, info.code);
});
