// The program's own commands from the page in the real window.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, existsSync } from "node:fs";
import path from "node:path";
import { startApp } from "../../harness/window.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

test("pairing_info answers the default-route address, the port, a code and the link", async (t) => {
  const reply = await app.invoke("pairing_info");
  assert.equal(reply.ok, true, JSON.stringify(reply));
  const info = reply.value;
  // Member order is read in the page: WebDriver does not keep it when returning objects.
  const keys = await app.inPage(
    `const done = arguments[arguments.length - 1];
     window.__QUARTELA__.invoke("pairing_info").then((v) => done(Object.keys(v)), (e) => done(String(e)));`,
  );
  assert.deepEqual(keys, ["host", "port", "code", "qr"]);
  assert.equal(info.port, 38651);
  assert.match(info.code, /^[A-Z0-9]{8}$/);
  assert.equal(info.qr, `edl://pair?host=${info.host}&port=38651&code=${info.code}`);
  if (process.env.QUARTELA_E2E_ADDRESS) assert.equal(info.host, process.env.QUARTELA_E2E_ADDRESS);
  else t.diagnostic("no network namespace: address not compared");
});

test("save_inspection_pdf writes the cleaned file name into Downloads and answers its path", async () => {
  const pdf = "%PDF-1.4\n% test\n%%EOF\n";
  const dataUri = "data:application/pdf;filename=generated.pdf;base64," + Buffer.from(pdf).toString("base64");
  const reply = await app.invoke("save_inspection_pdf", {
    filename: "Quartela-entrée-2025-01-15-3f2a9c1e.pdf",
    dataUri,
  });
  const expected = path.join(app.folders.downloads, "Quartela-entr_e-2025-01-15-3f2a9c1e.pdf");
  assert.deepEqual(reply, { ok: true, value: expected });
  assert.equal(readFileSync(expected, "utf8"), pdf);
});

test("malformed arguments are rejected with the exact text and write nothing", async () => {
  const cases = [
    [
      "delete_imported_inspection",
      { inspectionId: 5 },
      "invalid args `inspectionId` for command `delete_imported_inspection`: invalid type: integer `5`, expected a string",
    ],
    [
      "save_inspection_pdf",
      { filename: "x.pdf" },
      "invalid args `dataUri` for command `save_inspection_pdf`: command save_inspection_pdf missing required key dataUri",
    ],
    [
      "set_pairing_data",
      {},
      "invalid args `data` for command `set_pairing_data`: command set_pairing_data missing required key data",
    ],
  ];
  for (const [cmd, args, error] of cases) {
    assert.deepEqual(await app.invoke(cmd, args), { ok: false, error, errorType: "string" }, cmd);
  }
  assert.equal(existsSync(path.join(app.folders.downloads, "x.pdf")), false);
});

test("the upload-folder commands answer over an empty imports folder", async () => {
  assert.deepEqual(await app.invoke("read_imports"), { ok: true, value: [] });
  assert.deepEqual(await app.invoke("import_revision"), { ok: true, value: "" });
  assert.ok(existsSync(path.join(app.folders.appData, "imports")));
});
