// The web view starts its processes while the program runs; none of them may inherit a
// descriptor of the host: a socket of the sync server (a web process that outlives the
// program would keep the port, and could accept phones itself) or a file of the per-user
// data folder (the database, the uploads).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { connect } from "node:net";
import { startApp, childProcesses, describedDescriptors, openDescriptors, socketInodesOnPort } from "../../harness/window.mjs";
import { waitFor } from "../../harness/wait.mjs";
import { SYNC_PORT } from "../../harness/phone_simulator.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

function openPhoneConnection(host) {
  return new Promise((resolve, reject) => {
    const socket = connect({ host, port: SYNC_PORT }, () => resolve(socket));
    socket.once("error", reject);
  });
}

test("the web view's processes hold no sync server socket and no file of the data folder", async (t) => {
  const program = app.programPid();
  const host = process.env.QUARTELA_E2E_ADDRESS ?? "127.0.0.1";
  const inDataFolder = (target) => target.startsWith(app.folders.appData + "/");
  let serverSockets = new Set();
  const isServerSocket = (target) => target.startsWith("socket:[") && serverSockets.has(target.slice(8, -1));

  // The database is open in the data folder, as the page's store keeps it, and a phone holds
  // a connection to the sync server.
  const loaded = await app.invoke("plugin:sql|load", { db: "sqlite:quartela.sqlite" });
  assert.equal(loaded.ok, true, JSON.stringify(loaded));
  const created = await app.invoke("plugin:sql|execute", {
    db: loaded.value,
    query: "CREATE TABLE IF NOT EXISTS probe (id TEXT)",
    values: [],
  });
  assert.equal(created.ok, true, JSON.stringify(created));
  const phone = await openPhoneConnection(host);
  await waitFor("the listener and the phone's connection in the program", () => {
    serverSockets = socketInodesOnPort(SYNC_PORT);
    return openDescriptors(program).filter(isServerSocket).length >= 2;
  });

  // Each of them is close-on-exec in the program: no process it starts from now on gets it.
  const guarded = describedDescriptors(program).filter(({ target }) => isServerSocket(target) || inDataFolder(target));
  assert.ok(guarded.some(({ target }) => target.endsWith("quartela.sqlite")), JSON.stringify(guarded));
  assert.deepEqual(guarded.filter((descriptor) => !descriptor.closeOnExec), []);

  // The web view's processes, started after the sync server was listening, hold none of them.
  const children = childProcesses(program).filter((child) => child.name.startsWith("WebKit"));
  t.diagnostic(`web view processes: ${children.map((child) => `${child.name} ${child.pid}`).join(", ")}`);
  assert.ok(children.some((child) => child.name.startsWith("WebKitWebProces")), "a web process runs");
  for (const child of children) {
    const held = openDescriptors(child.pid).filter((target) => isServerSocket(target) || inDataFolder(target));
    assert.deepEqual(held, [], `${child.name} (${child.pid})`);
  }
  phone.destroy();
});
