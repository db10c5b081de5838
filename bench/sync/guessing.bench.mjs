// How fast a peer on the network can guess the pairing code: many connections, each sending
// wrong-code bootstraps back to back for a few seconds against the real program; prints the
// wrong codes answered per second and what that rate means for an 8-character code (nothing
// asserted). Needs the end-to-end network namespace (the server listens on the default-route
// address). Run after a build:  tests/e2e/run.sh build/quartela bench/sync/guessing.bench.mjs
import { test } from "node:test";
import { request, Agent } from "node:http";
import { startApp } from "../../harness/window.mjs";
import { SYNC_PORT } from "../../harness/phone_simulator.mjs";

const GUESSERS = Number(process.env.GUESSERS ?? 200);
const SECONDS = Number(process.env.SECONDS ?? 10);
// 8 characters drawn from 62 and upper-cased: about 40.9 bits.
const CODE_SPACE = 2 ** 40.9;

function guess(agent, host, code) {
  return new Promise((resolve) => {
    const req = request({ host, port: SYNC_PORT, path: `/api/bootstrap?code=${code}`, agent }, (res) => {
      res.resume();
      res.on("end", () => resolve(res.statusCode));
    });
    req.on("error", () => resolve(0));
    req.end();
  });
}

test("wrong-code guesses answered per second", async (t) => {
  const host = process.env.QUARTELA_E2E_ADDRESS;
  if (!host) {
    t.skip("needs the end-to-end network namespace");
    return;
  }
  const app = await startApp();
  try {
    const agent = new Agent({ keepAlive: true, maxSockets: GUESSERS });
    const end = Date.now() + SECONDS * 1000;
    let refused = 0;
    let failed = 0;
    const guessers = Array.from({ length: GUESSERS }, async (_, index) => {
      let n = 0;
      while (Date.now() < end) {
        const status = await guess(agent, host, `G${index}X${n++}`.padEnd(8, "0").slice(0, 8));
        if (status === 401) refused++;
        else failed++;
      }
    });
    await Promise.all(guessers);
    agent.destroy();
    const rate = refused / SECONDS;
    const weekChance = Math.min(1, (rate * 7 * 86400) / CODE_SPACE);
    const yearsToHalf = CODE_SPACE / 2 / rate / (365.25 * 86400);
    t.diagnostic(`${GUESSERS} guessing connections for ${SECONDS} s: ${refused} wrong codes answered (${rate.toFixed(1)}/s), ${failed} requests refused or cut`);
    t.diagnostic(`chance of finding a code within a week: ${(weekChance * 100).toPrecision(2)} %; half the code space takes ${yearsToHalf.toFixed(0)} years`);
  } finally {
    await app.stop();
  }
});
