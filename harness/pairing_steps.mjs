// Steps shared by the pairing journeys and the pairing benchmark: preparing the stored document,
// reading the pairing dialog as the user sees it.
import { writeStoredRow } from "./storedRow.mjs";
import { waitFor } from "./wait.mjs";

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
  writeStoredRow(app.home, document);
  await app.driver.navigate().refresh();
  const names = document.properties.map((property) => property.name);
  await waitFor(
    "the prepared dwellings on the home screen",
    () => app.driver.executeScript("return document.querySelector('.app-shell') ? document.body.innerText : ''"),
    { accept: (text) => text !== "" && names.every((name) => text.includes(name)) },
  );
}

// The dialog as shown, computed in the page: texts, classes and the QR code's drawn size.
const DIALOG_STATE = `function dialogState() {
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
    };
  }`;

/** The pairing dialog as shown: texts, classes and the QR code's drawn size. */
export async function pairingDialogState(app) {
  return app.driver.executeScript(`${DIALOG_STATE} return dialogState();`);
}

/**
 * Starts a record of every state the dialog shows from now on: a state that lasts a moment (the
 * transfer received, shown until the dialog closes) is kept even when no look at the window saw it.
 */
export async function recordDialogStates(app) {
  await app.driver.executeScript(`${DIALOG_STATE}
    const states = (window.__e2eDialogStates = [dialogState()]);
    let last = JSON.stringify(states[0]);
    new MutationObserver(() => {
      const state = dialogState();
      const text = JSON.stringify(state);
      if (text !== last) states.push(state);
      last = text;
    }).observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });`);
}

/** The states recorded since recordDialogStates(). */
export async function recordedDialogStates(app) {
  return app.driver.executeScript("return window.__e2eDialogStates");
}

/** Waits until the dialog shows its code (the QR box) or its notice; returns its state. */
export async function openPairingDialog(app) {
  return waitFor("the pairing dialog with its code or its notice", () => pairingDialogState(app), {
    accept: (state) => state.open && (state.code !== null || state.notice !== null),
  });
}
