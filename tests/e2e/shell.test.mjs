// The shell in its real window: identity, page boot, bridge, SQL plugin, file scope.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, statSync } from "node:fs";
import { createHash } from "node:crypto";
import Database from "better-sqlite3";
import { startApp } from "../../harness/window.mjs";
import { CREATE_STATE_TABLE, DATABASE_NAME, SELECT_STATE, UPSERT_STATE } from "../../harness/storedRow.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

test("the window shows the stored page with its identity", async () => {
  assert.equal(await app.driver.getTitle(), "Quartela");
  assert.equal(await app.driver.getCurrentUrl(), "quartela://localhost/index.html");
  const rect = await app.driver.manage().window().getRect();
  assert.deepEqual([rect.width, rect.height], [1180, 820]);
  const htmlClass = await app.driver.executeScript("return document.documentElement.className");
  assert.ok(htmlClass.split(" ").includes("platform-web"), htmlClass);
  const lang = await app.driver.executeScript("return document.documentElement.lang");
  assert.equal(lang, "fr");
  const shot = await app.screenshot("shell-home");
  assert.ok(statSync(shot).size > 1000);
});

test("the page's scheme answers 404 for a missing asset and takes uploads by POST only", async () => {
  for (const [path, method, expected] of [
    ["/assets/does-not-exist.js", "GET", 404],
    ["/__bridge/upload", "GET", 405],
    ["/__bridge/upload", "POST", 200],
  ]) {
    const status = await app.inPage(
      `const [path, method, done] = arguments;
       fetch(path, { method, body: method === "POST" ? "{}" : undefined }).then((r) => done(r.status), (e) => done(String(e)));`,
      path,
      method,
    );
    assert.equal(status, expected, `${method} ${path}`);
  }
});

test("a name that is no command is rejected with its name, as a plain text", async () => {
  for (const name of ["nope", "Read_imports", "read_imports "]) {
    const reply = await app.invoke(name);
    assert.deepEqual(reply, { ok: false, error: `Command ${name} not found`, errorType: "string" });
  }
});

test("plugin commands outside the permission table are refused", async () => {
  for (const name of ["plugin:window|set_size", "plugin:app|app_hide", "plugin:nothing|at_all"]) {
    const reply = await app.invoke(name, {});
    assert.equal(reply.ok, false, name);
    assert.match(reply.error, /not allowed|not found/, name);
  }
});

test("the SQL plugin stores and returns a 20 MB document text unchanged", async () => {
  const result = await app.inPage(
    `const [name, create, upsert, select, done] = arguments;
     const invoke = window.__QUARTELA__.invoke;
     (async () => {
       const db = await invoke("plugin:sql|load", { db: name });
       await invoke("plugin:sql|execute", { db, query: create, values: [] });
       const photo = "data:image/jpeg;base64," + "A".repeat(1024);
       const doc = { properties: [], inspections: [], note: "é’·\\u2028", photos: Array.from({ length: 20 * 1024 }, (_, i) => photo + i) };
       const text = JSON.stringify(doc);
       await invoke("plugin:sql|execute", { db, query: upsert, values: [text] });
       await invoke("plugin:sql|execute", { db, query: upsert, values: [text] });
       const rows = await invoke("plugin:sql|select", { db, query: select, values: [] });
       const count = await invoke("plugin:sql|select", { db, query: "SELECT COUNT(*) AS n FROM app_state", values: [] });
       done({ db, length: text.length, rows: rows.length, equal: rows[0].data_json === text, count: count[0].n });
     })().catch((error) => done({ error: String(error) }));`,
    DATABASE_NAME,
    CREATE_STATE_TABLE,
    UPSERT_STATE,
    SELECT_STATE,
  );
  assert.deepEqual(result, { db: "sqlite:quartela.sqlite", length: result.length, rows: 1, equal: true, count: 1 });
  assert.ok(result.length > 20_000_000);
  assert.ok(existsSync(app.folders.appData + "/quartela.sqlite"));
});

test("a document text is stored byte for byte and comes back equal, whatever its size", async () => {
  // Below 64 kB the call is a script message; up to 1 MB it is uploaded whole; above, the text
  // travels on its own, and above 8 M characters in pieces. Each holds accents, typographic
  // signs, escapes, an emoji and a lone surrogate (which JSON.stringify writes escaped); one call
  // carries two large texts. The last two are emoji from their photo on, shifted by one
  // character from each other, so that a piece's natural end falls inside a surrogate pair.
  const results = await app.inPage(
    `const done = arguments[arguments.length - 1];
     const invoke = window.__QUARTELA__.invoke;
     const sha256 = async (text) => Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text))),
       (b) => b.toString(16).padStart(2, "0")).join("");
     (async () => {
       const db = await invoke("plugin:sql|load", { db: "sqlite:quartela.sqlite" });
       await invoke("plugin:sql|execute", { db, query: "CREATE TABLE texts (id INTEGER PRIMARY KEY, data_json TEXT NOT NULL)", values: [] });
       const results = [];
       for (const [id, photoBytes, photo] of [[1, 1_000], [2, 200_000], [3, 3_000_000], [4, 0, "🏠".repeat(5_000_000)], [5, 0, "x" + "🏠".repeat(5_000_000)]]) {
         const doc = {
           properties: [{ id: "p1", name: "Séjour « côté cour » — l’été 🏠", address: "tab\\there \\"quoted\\" back\\\\slash\\nline \\u2028 \\u0001" }],
           inspections: [],
           odd: "lone \\ud800 surrogate",
           photo: photo ?? "data:image/jpeg;base64," + "/9j/4AAQ".repeat(photoBytes / 8),
         };
         const text = JSON.stringify(doc);
         await invoke("plugin:sql|execute", { db, query: "INSERT INTO texts(id, data_json) VALUES(?, ?)", values: [id, text] });
         const rows = await invoke("plugin:sql|select", { db, query: "SELECT data_json FROM texts WHERE id = ?", values: [id] });
         const pair = await invoke("plugin:sql|select", { db, query: "SELECT ? AS a, ? AS b", values: [text, { nested: [text + "é"] }] });
         results.push({
           id,
           digest: await sha256(text),
           back: rows[0].data_json === text,
           pair: pair[0].a === text && pair[0].b === JSON.stringify({ nested: [text + "é"] }),
         });
       }
       done(results);
     })().catch((error) => done({ error: String(error) }));`,
  );
  assert.ok(Array.isArray(results), String(results?.error));
  const db = new Database(app.folders.appData + "/quartela.sqlite", { readonly: true });
  try {
    for (const result of results) {
      const { bytes } = db.prepare("SELECT CAST(data_json AS BLOB) AS bytes FROM texts WHERE id = ?").get(result.id);
      assert.deepEqual(
        { ...result, digest: createHash("sha256").update(bytes).digest("hex") },
        { ...result, back: true, pair: true },
        `case ${result.id}`,
      );
    }
  } finally {
    db.close();
  }
});

test("a reply of many MB whose piece is gone rejects the call with an error text", async () => {
  // The page's own code takes the first piece before the bridge does (as a stray message
  // would): the bridge's request for it is refused, and the call fails instead of waiting.
  const outcome = await app.inPage(
    `const done = arguments[arguments.length - 1];
     const invoke = window.__QUARTELA__.invoke;
     const channel = window.webkit.messageHandlers.quartela;
     const post = channel.postMessage.bind(channel);
     (async () => {
       const db = await invoke("plugin:sql|load", { db: "sqlite:quartela.sqlite" });
       const query = "SELECT ? AS t";
       const values = ["x".repeat(20_000_000)];
       const whole = await invoke("plugin:sql|select", { db, query, values });
       channel.postMessage = (message) => {
         const piece = /^#/.test(message) ? post(message) : Promise.resolve();
         return piece.then(() => post(message));
       };
       try {
         await invoke("plugin:sql|select", { db, query, values });
         done({ whole: whole[0].t.length, error: "none" });
       } catch (error) {
         done({ whole: whole[0].t.length, error });
       } finally {
         delete channel.postMessage;
       }
     })().catch((error) => done({ error: "setup: " + String(error) }));`,
  );
  assert.deepEqual(outcome, { whole: 20_000_000, error: "Malformed command message" });
});

test("an SQL error reaches the page as SQLite's message", async () => {
  const reply = await app.inPage(
    `const done = arguments[arguments.length - 1];
     const invoke = window.__QUARTELA__.invoke;
     invoke("plugin:sql|load", { db: "sqlite:quartela.sqlite" })
       .then((db) => invoke("plugin:sql|select", { db, query: "SELECT * FROM missing_table", values: [] }))
       .then((v) => done({ ok: true, v }), (e) => done({ ok: false, e }));`,
  );
  assert.equal(reply.ok, false);
  assert.match(reply.e, /no such table: missing_table/);
});

test("file commands reach the application folders only", async () => {
  const outside = await app.invoke("plugin:fs|read_text_file", { path: "/etc/passwd" });
  assert.equal(outside.ok, false);
  const escape = await app.invoke("plugin:fs|write_text_file", {
    path: app.folders.appData + "/../escaped.txt",
    data: "x",
  });
  assert.equal(escape.ok, false);
  assert.equal(existsSync(app.folders.data + "/escaped.txt"), false);
  const inside = await app.invoke("plugin:fs|exists", { path: app.folders.appData + "/quartela.sqlite" });
  assert.deepEqual(inside, { ok: true, value: true });
});
