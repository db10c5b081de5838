// A peer on the local network opens thousands of idle connections to the sync server while
// the program runs with a desktop session's soft descriptor limit (1024): the server keeps
// only a few dozen of them, and health, a PDF save and a phone's upload all still work.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { connect } from "node:net";
import path from "node:path";
import { startApp, openDescriptors, socketInodesOnPort } from "../../harness/window.mjs";
import { waitFor } from "../../harness/wait.mjs";
import { SYNC_PORT, pairAndSync } from "../../harness/phone_simulator.mjs";

const SOFT_LIMIT = 1024;
const PEER_CONNECTIONS = 3000;
const SERVER_CAP = 64;

let app;
before(async () => {
  app = await startApp({ softFileLimit: SOFT_LIMIT });
});
after(async () => {
  await app?.stop();
});

function openFileLimits(pid) {
  const line = readFileSync(`/proc/${pid}/limits`, "utf8").split("\n").find((l) => l.startsWith("Max open files"));
  const [soft, hard] = line.split(/\s{2,}/).slice(1, 3);
  return { soft, hard };
}

// Opens `count` connections, a few hundred at a time; each is held until `release`.
async function holdConnections(host, count) {
  const sockets = [];
  let refused = 0;
  for (let start = 0; start < count; start += 250) {
    const batch = [];
    for (let i = start; i < Math.min(count, start + 250); i++) {
      batch.push(
        new Promise((resolve) => {
          const socket = connect({ host, port: SYNC_PORT });
          socket.on("error", () => {}); // a connection the server closes may reset
          socket.once("connect", () => resolve(socket));
          socket.once("close", () => resolve(null));
        }),
      );
    }
    for (const socket of await Promise.all(batch)) {
      if (socket) sockets.push(socket);
      else refused++;
    }
  }
  return {
    opened: sockets.length,
    refused,
    stillOpen: () => sockets.filter((socket) => !socket.destroyed && socket.readyState === "open").length,
    release: () => sockets.forEach((socket) => socket.destroy()),
  };
}

test("with thousands of idle connections held, health, a PDF save and an upload still work", async (t) => {
  const host = process.env.QUARTELA_E2E_ADDRESS;
  if (!host) {
    t.skip("needs the end-to-end network namespace: the server listens on the default-route address");
    return;
  }
  const program = app.programPid();
  const limits = openFileLimits(program);
  t.diagnostic(`program's open-file limits after start: soft ${limits.soft}, hard ${limits.hard} (started with soft ${SOFT_LIMIT})`);
  assert.equal(limits.soft, limits.hard, "the soft limit is raised to the hard one");

  const imports = path.join(app.folders.appData, "imports");
  const info = (await app.invoke("pairing_info")).value;
  const first = await pairAndSync(info.qr, { sizeBytes: 200_000 });
  assert.equal(first.upload.status, 200);
  const firstBytes = readFileSync(path.join(imports, first.fileName));

  const peer = await holdConnections(host, PEER_CONNECTIONS);
  try {
    const serverSockets = () => {
      const inodes = socketInodesOnPort(SYNC_PORT);
      return openDescriptors(program).filter((target) => target.startsWith("socket:[") && inodes.has(target.slice(8, -1)));
    };
    // The listener and at most the cap of connections.
    await waitFor("the server to keep at most its cap", () => serverSockets().length <= SERVER_CAP + 1);
    t.diagnostic(
      `peer: ${peer.opened} connected, ${peer.refused} closed before connecting, ${peer.stillOpen()} still open; ` +
        `program: ${serverSockets().length} server sockets, ${openDescriptors(program).length} descriptors`,
    );

    const health = await fetch(`http://${host}:${SYNC_PORT}/health`);
    assert.equal(health.status, 200);
    assert.equal(await health.text(), "quartela-local-sync-v1");

    const pdf = "%PDF-1.4\n% under load\n%%EOF\n";
    const saved = await app.invoke("save_inspection_pdf", {
      filename: "Quartela-sortie-2025-03-02-7c1d2e3f.pdf",
      dataUri: "data:application/pdf;base64," + Buffer.from(pdf).toString("base64"),
    });
    assert.equal(saved.ok, true, JSON.stringify(saved));
    assert.equal(readFileSync(saved.value, "utf8"), pdf);

    const next = (await app.invoke("pairing_info")).value;
    const second = await pairAndSync(next.qr, { sizeBytes: 200_000 });
    assert.equal(second.upload.status, 200);

    // Nothing is lost: both uploads are stored whole and read back.
    assert.deepEqual(readdirSync(imports).sort(), [first.fileName, second.fileName].sort());
    assert.ok(readFileSync(path.join(imports, first.fileName)).equals(firstBytes));
    const stored = await app.invoke("read_imports");
    assert.equal(stored.ok, true, JSON.stringify(stored));
    assert.deepEqual(stored.value.map((upload) => upload.data.packetId).sort(), [first.packetId, second.packetId].sort());
  } finally {
    peer.release();
  }
});
