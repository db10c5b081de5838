// Steps shared by the pairing journeys and the pairing benchmark: preparing the stored document,
// reading the pairing dialog as the user sees it, waiting for a state of the window.

const CREATE_STATE_TABLE =
  "CREATE TABLE IF NOT EXISTS app_state (id INTEGER PRIMARY KEY CHECK (id = 1), data_json TEXT NOT NULL)";
const UPSERT_STATE =
  "INSERT INTO app_state(id,data_json) VALUES(1,?) ON CONFLICT(id) DO UPDATE SET data_json=excluded.data_json";

/** Polls `probe` every 100 ms until `accept(value)`; returns that value. */
export async function waitFor(app, probe, accept, { timeoutMs = 20_000, what = "the expected state" } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await probe();
    if (accept(last)) return last;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; last seen: ${JSON.stringify(last)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** A floor plan drawn on the page's canvas: four rooms on white, as a JPEG data URL. */
export async function samplePlanJpeg(app) {
  return app.driver.executeScript(`
    const canvas = document.createElement("canvas");
    canvas.width = 700;
    canvas.height = 500;
    const g = canvas.getContext("2d");
    g.fillStyle = "#ffffff";
    g.fillRect(0, 0, 700, 500);
    g.strokeStyle = "#333333";
    g.lineWidth = 6;
    g.strokeRect(20, 20, 660, 460);
    g.lineWidth = 4;
    for (const [x, y, w, h] of [[20, 20, 220, 200], [240, 20, 440, 300], [20, 220, 220, 260], [240, 320, 440, 160]]) g.strokeRect(x, y, w, h);
    g.fillStyle = "#555555";
    g.font = "22px sans-serif";
    for (const [label, x, y] of [["Entrée", 80, 120], ["Séjour", 420, 170], ["Cuisine", 80, 350], ["Chambre", 420, 400]]) g.fillText(label, x, y);
    return canvas.toDataURL("image/jpeg", 0.85);`);
}

/** Stores `document` as the page's state document, reloads the page and waits until it shows. */
export async function prepareDocument(app, document) {
  const saved = await app.inPage(
    `const [text, create, upsert, done] = arguments;
     const invoke = window.__QUARTELA__.invoke;
     (async () => {
       const db = await invoke("plugin:sql|load", { db: "sqlite:quartela.sqlite" });
       await invoke("plugin:sql|execute", { db, query: create, values: [] });
       await invoke("plugin:sql|execute", { db, query: upsert, values: [text] });
       return db;
     })().then((db) => done({ ok: true, db }), (error) => done({ ok: false, error: String(error) }));`,
    JSON.stringify(document),
    CREATE_STATE_TABLE,
    UPSERT_STATE,
  );
  if (!saved.ok) throw new Error("could not store the document: " + saved.error);
  await app.driver.navigate().refresh();
  const names = document.properties.map((property) => property.name);
  await waitFor(
    app,
    () => app.driver.executeScript("return document.querySelector('.app-shell') ? document.body.innerText : ''"),
    (text) => text !== "" && names.every((name) => text.includes(name)),
    { what: "the prepared dwellings on the home screen" },
  );
}

/** The pairing dialog as shown: texts, classes and the QR code's drawn size. */
export async function pairingDialogState(app) {
  return app.driver.executeScript(`
    const modal = document.querySelector(".modal.pair-modal");
    if (!modal) return { open: false };
    const text = (selector) => modal.querySelector(selector)?.textContent ?? null;
    const box = modal.querySelector(".qr-box");
    const svg = box?.querySelector(":scope > svg");
    const rect = svg?.getBoundingClientRect();
    const url = modal.querySelector(".pair-url");
    return {
      open: true,
      heading: text("h2"),
      eyebrow: text(".eyebrow"),
      qrBoxClass: box ? box.className : null,
      qrSize: rect ? [Math.round(rect.width), Math.round(rect.height)] : null,
      caption: box ? text(".qr-box > span") : null,
      overlay: text(".qr-transfer-state strong"),
      animation: Boolean(modal.querySelector(".qr-transfer-state .transfer-animation.compact")),
      address: url ? [...url.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => node.textContent).join("") : null,
      code: text(".pair-code strong"),
      notice: text(".notice-box span"),
    };`);
}

/** Waits until the dialog shows its code (the QR box) or its notice; returns its state. */
export async function openPairingDialog(app) {
  return waitFor(app, () => pairingDialogState(app), (state) => state.open && (state.code !== null || state.notice !== null), {
    what: "the pairing dialog with its code",
  });
}
