// A stand-in for the companion phone application, for end-to-end runs and benchmarks: it reads
// a pairing link, fetches the desktop's document (GET /api/bootstrap) and uploads a document the
// way the phone does (POST /api/sync); the documents come from fixtures.mjs (generateDocument,
// visitDwelling). Node only, no packages. It can also read the link from a picture of the
// desktop's screen (zbarimg of zbar-tools).
//
// As a module:
//   import { pairAndSync, bootstrap, upload, makeEnvelope, readPairingLinkFromImage, ... } from "./phone_simulator.mjs";
// As a program:
//   node harness/phone_simulator.mjs (--link "edl://pair?host=10.77.0.2&port=38651&code=AB12CD34" | --screenshot shot.png) \
//        [--size 5MB] [--device-id <uuid>] [--bootstrap-only]
//   prints one JSON line with what happened; exits 1 with the server's text when a step fails.

import http from "node:http";
import { execFile } from "node:child_process";
import { randomUUID } from "node:crypto";
import { promisify } from "node:util";
import { pathToFileURL } from "node:url";
import { generateDocument } from "./fixtures.mjs";

export const SYNC_PORT = 38651;
// The phone's own limits: connect and reply time for each request.
export const BOOTSTRAP_TIMEOUTS = { connectMs: 15_000, replyMs: 30_000 };
export const UPLOAD_TIMEOUTS = { connectMs: 20_000, replyMs: 120_000 };

// A reply outside 200-299: the phone shows `text` to its user.
export class PhoneSyncError extends Error {
  constructor(step, status, text) {
    super(`${step}: ${status} ${text}`);
    this.step = step;
    this.status = status;
    this.text = text;
  }
}

// "edl://pair?host=H&port=P&code=C" → { host, port, code }.
export function parsePairingLink(link) {
  const prefix = "edl://pair?";
  if (!link.startsWith(prefix)) throw new Error(`not a pairing link: ${link}`);
  const query = new URLSearchParams(link.slice(prefix.length));
  const host = query.get("host");
  const port = Number(query.get("port") ?? SYNC_PORT);
  const code = query.get("code");
  if (!host || !code || !Number.isInteger(port) || port <= 0 || port > 65535) {
    throw new Error(`incomplete pairing link: ${link}`);
  }
  return { host, port, code };
}

// The pairing link of the one QR code in a picture (PNG screenshot), read the way the phone's
// camera does; fails when the picture holds no pairing link or more than one.
export async function readPairingLinkFromImage(file) {
  let stdout = "";
  try {
    ({ stdout } = await promisify(execFile)("zbarimg", ["--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", file]));
  } catch (error) {
    // zbarimg exits with 4 when it finds no code
    throw new Error(`no QR code in ${file}: ${error.stderr || error.message}`);
  }
  const links = stdout.split("\n").filter((line) => line.startsWith("edl://pair?"));
  if (links.length !== 1) throw new Error(`expected one pairing link in ${file}, read: ${JSON.stringify(stdout)}`);
  return links[0];
}

// What the phone does with a typed code: trimmed and upper-cased.
export function normalizeTypedCode(code) {
  return code.trim().toUpperCase();
}

// The upload body: members in the phone's order, the document carrying a fresh packet id.
export function makeEnvelope({ code, deviceId, document, exportedAt = new Date().toISOString(), packetId = randomUUID() }) {
  return JSON.stringify({
    code,
    device_id: deviceId,
    exported_at: exportedAt,
    data: { ...document, packetId },
  });
}

function request({ host, port, method, path, headers = {}, body, timeouts }) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host, port, method, path, headers, agent: false });
    const connectTimer = setTimeout(() => req.destroy(new Error("connect timed out")), timeouts.connectMs);
    let replyTimer;
    req.on("socket", (socket) => {
      socket.once("connect", () => {
        clearTimeout(connectTimer);
        replyTimer = setTimeout(() => req.destroy(new Error("reply timed out")), timeouts.replyMs);
      });
    });
    req.on("response", (res) => {
      const chunks = [];
      res.on("data", (chunk) => chunks.push(chunk));
      res.on("end", () => {
        clearTimeout(connectTimer);
        clearTimeout(replyTimer);
        resolve({ status: res.statusCode, headers: res.headers, text: Buffer.concat(chunks).toString("utf8") });
      });
      res.on("error", reject);
    });
    req.on("error", (error) => {
      clearTimeout(connectTimer);
      clearTimeout(replyTimer);
      reject(error);
    });
    req.end(body);
  });
}

function checkStatus(step, reply) {
  if (reply.status < 200 || reply.status > 299) throw new PhoneSyncError(step, reply.status, reply.text);
  return reply;
}

// GET /api/bootstrap with the code → the desktop's document (the reply's `data`).
export async function bootstrap({ host, port, code }, { timeouts = BOOTSTRAP_TIMEOUTS } = {}) {
  const reply = checkStatus(
    "bootstrap",
    await request({ host, port, method: "GET", path: `/api/bootstrap?code=${encodeURIComponent(code)}`, timeouts }),
  );
  return { status: reply.status, bytes: Buffer.byteLength(reply.text), data: JSON.parse(reply.text).data };
}

// POST /api/sync with the envelope text → the reply ({ packetId, received }).
export async function upload({ host, port }, envelope, { timeouts = UPLOAD_TIMEOUTS } = {}) {
  const body = Buffer.from(envelope, "utf8");
  const reply = checkStatus(
    "upload",
    await request({
      host,
      port,
      method: "POST",
      path: "/api/sync",
      headers: { "Content-Type": "application/json", "Content-Length": body.length },
      body,
      timeouts,
    }),
  );
  return { status: reply.status, bytes: body.length, reply: JSON.parse(reply.text) };
}

// The phone's whole exchange: bootstrap, then at once the upload with the same code.
export async function pairAndSync(link, { sizeBytes, deviceId = randomUUID(), photoBytes, bootstrapOnly = false } = {}) {
  const target = parsePairingLink(link);
  const fetched = await bootstrap(target);
  if (bootstrapOnly) return { target, bootstrap: fetched };
  const document = generateDocument({ sizeBytes, photoBytes });
  const packetId = randomUUID();
  const envelope = makeEnvelope({ code: target.code, deviceId, document, packetId });
  const sent = await upload(target, envelope);
  return { target, bootstrap: fetched, upload: sent, packetId, deviceId, fileName: `${packetId}-${deviceId}.json` };
}

// "5MB", "250MiB", "1200" → bytes.
export function parseSize(text) {
  const match = /^(\d+(?:\.\d+)?)\s*(|k|kb|kib|m|mb|mib)$/i.exec(text.trim());
  if (!match) throw new Error(`not a size: ${text}`);
  const units = { "": 1, k: 1e3, kb: 1e3, kib: 1024, m: 1e6, mb: 1e6, mib: 1048576 };
  return Math.round(Number(match[1]) * units[match[2].toLowerCase()]);
}

async function main(argv) {
  const options = { link: undefined, screenshot: undefined, size: "200kB", deviceId: undefined, bootstrapOnly: false };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === "--link") options.link = argv[++i];
    else if (arg === "--screenshot") options.screenshot = argv[++i];
    else if (arg === "--size") options.size = argv[++i];
    else if (arg === "--device-id") options.deviceId = argv[++i];
    else if (arg === "--bootstrap-only") options.bootstrapOnly = true;
    else throw new Error(`unknown argument: ${arg}`);
  }
  if (options.screenshot) options.link = await readPairingLinkFromImage(options.screenshot);
  if (!options.link) {
    throw new Error("usage: phone_simulator.mjs (--link <edl://pair?...> | --screenshot <png>) [--size 5MB] [--device-id <uuid>] [--bootstrap-only]");
  }
  const result = await pairAndSync(options.link, {
    sizeBytes: parseSize(options.size),
    deviceId: options.deviceId,
    bootstrapOnly: options.bootstrapOnly,
  });
  const summary = {
    host: result.target.host,
    port: result.target.port,
    bootstrapBytes: result.bootstrap.bytes,
    bootstrapProperties: Array.isArray(result.bootstrap.data?.properties) ? result.bootstrap.data.properties.length : null,
  };
  if (result.upload) {
    Object.assign(summary, {
      uploadBytes: result.upload.bytes,
      reply: result.upload.reply,
      fileName: result.fileName,
    });
  }
  console.log(JSON.stringify(summary));
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  main(process.argv.slice(2)).catch((error) => {
    console.error(error instanceof PhoneSyncError ? `${error.status} ${error.text}` : error.message);
    process.exit(1);
  });
}
