// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PairingDialog } from "../../../web/pairing/PairingDialog";
import {
  PAIRING_FAILED_NOTICE,
  PAIRING_POLL_INTERVAL_MS,
  RECEIVED_CLOSE_DELAY_MS,
} from "../../../web/pairing/desktopPairing";
import type { StateDocument } from "../../../web/document/records";
import { FakePairingHost } from "./fakePairingHost";

let host: FakePairingHost;

beforeEach(() => {
  vi.useFakeTimers();
  host = new FakePairingHost();
  window.__QUARTELA__ = { invoke: (cmd, args) => host.invoke(cmd, args) };
});
afterEach(() => {
  cleanup();
  delete window.__QUARTELA__;
  vi.useRealTimers();
});

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

function show(data: StateDocument = { properties: [], inspections: [] }) {
  const onClose = vi.fn();
  const onImported = vi.fn(async () => {});
  const view = render(<PairingDialog data={data} onImported={onImported} onClose={onClose} />);
  return {
    onClose,
    onImported,
    view,
    showDocument: (next: StateDocument) => view.rerender(<PairingDialog data={next} onImported={onImported} onClose={onClose} />),
  };
}

const qrBox = () => document.querySelector(".qr-box");

describe("PairingDialog", () => {
  it("shows the link as a 174 px QR code without quiet zone, the address and the code", async () => {
    show();
    expect(qrBox()).toBeNull();
    await advance(0);
    const svg = document.querySelector(".qr-box > svg")!;
    expect(svg.getAttribute("width")).toBe("174");
    expect(svg.getAttribute("height")).toBe("174");
    // no margin: the view box is the module count alone (33 for this link at level M)
    expect(svg.getAttribute("viewBox")).toBe("0 0 33 33");
    expect(document.querySelector(".pair-url")!.textContent).toBe("10.77.0.2:38651Copier");
    expect(document.querySelector(".pair-code strong")!.textContent).toBe("AB12CD34");
    expect(document.querySelector(".modal.pair-modal p")!.textContent).toBe(
      "Sur le téléphone, scannez ce QR code. Il récupérera les biens préparés ici; les visites seront ensuite synchronisées vers ce PC.",
    );
    expect(qrBox()!.querySelector("span")!.textContent).toBe("Code temporaire · change à chaque lancement PC");
  });

  it("draws the transferring and received states", async () => {
    show();
    await advance(0);
    host.status = { in_progress: true, completed: false };
    await advance(PAIRING_POLL_INTERVAL_MS);
    expect(qrBox()!.className).toBe("qr-box qr-box-transferring");
    const animation = document.querySelector(".qr-transfer-state .transfer-animation.compact")!;
    expect(animation.getAttribute("aria-hidden")).toBe("true");
    expect([...animation.children].map((child) => child.className)).toEqual(["transfer-endpoint", "transfer-route", "transfer-endpoint"]);
    expect(animation.querySelectorAll(".transfer-route > i")).toHaveLength(3);
    expect(screen.getByText("Connexion détectée · transfert en cours")).toBeTruthy();
    expect(screen.getByText("Gardez le PC allumé pendant le transfert.")).toBeTruthy();

    host.status = { in_progress: true, completed: true };
    await advance(PAIRING_POLL_INTERVAL_MS);
    expect(qrBox()!.className).toBe("qr-box qr-box-complete");
    expect(document.querySelector(".qr-transfer-state.qr-transfer-done strong")!.textContent).toBe("Transfert reçu");
    expect(screen.getByText("Code temporaire · change à chaque lancement PC")).toBeTruthy();
  });

  it("a new document restarts the run, cancels the pending close and shows the new code", async () => {
    const { onClose, onImported, showDocument } = show();
    await advance(0);
    host.status = { in_progress: false, completed: true };
    await advance(PAIRING_POLL_INTERVAL_MS);
    expect(screen.getByText("Transfert reçu")).toBeTruthy();

    // the host ends the transfer at the next pairing_info and has drawn a new code
    host.status = { in_progress: false, completed: false };
    host.info = { ...host.info, code: "ZX98WV76" };
    const next: StateDocument = { properties: [], inspections: [], deletedInspectionIds: ["x"] };
    showDocument(next);
    await advance(0);
    expect(host.calls.filter((call) => call.cmd === "set_pairing_data").map((call) => call.args)).toEqual([
      { data: { properties: [], inspections: [] } },
      { data: next },
    ]);
    expect(document.querySelector(".pair-code strong")!.textContent).toBe("ZX98WV76");
    expect(qrBox()!.className).toBe("qr-box");
    await advance(RECEIVED_CLOSE_DELAY_MS * 3);
    expect(onClose).not.toHaveBeenCalled();
    expect(onImported).not.toHaveBeenCalled();
  });

  it("closed while a tick waits: the late answer changes nothing and no close follows", async () => {
    const { onClose, view } = show();
    await advance(0);
    const held = host.hold("pairing_transfer_status");
    await advance(PAIRING_POLL_INTERVAL_MS);
    view.unmount();
    host.status = { in_progress: false, completed: true };
    held.release();
    await advance(RECEIVED_CLOSE_DELAY_MS * 2);
    expect(onClose).not.toHaveBeenCalled();
    expect(host.calls.map((call) => call.cmd).slice(3)).toEqual(["pairing_transfer_status"]);
  });

  it("copies the bare address, reads Copié even when the clipboard refuses, also across runs", async () => {
    const writeText = vi.fn(() => Promise.reject(new Error("refusé")));
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    try {
      const { showDocument } = show();
      await advance(0);
      fireEvent.click(screen.getByText("Copier"));
      expect(writeText).toHaveBeenCalledWith("10.77.0.2");
      expect(screen.getByText("Copié")).toBeTruthy();
      showDocument({ properties: [], inspections: [] });
      await advance(0);
      expect(screen.getByText("Copié")).toBeTruthy();
    } finally {
      delete (navigator as { clipboard?: unknown }).clipboard;
    }
  });

  it("shows the notice when the first calls fail, hides it while a later run shows a transfer", async () => {
    host.failing.add("pairing_info");
    const { showDocument } = show();
    await advance(0);
    expect(qrBox()).toBeNull();
    expect(screen.getByRole("heading", { name: "Synchroniser le téléphone" })).toBeTruthy();
    const notice = () => document.querySelector(".notice-box span")?.textContent;
    expect(notice()).toBe(PAIRING_FAILED_NOTICE);

    host.failing.clear();
    showDocument({ properties: [], inspections: [] });
    await advance(0);
    expect(qrBox()).not.toBeNull();
    expect(notice()).toBe(PAIRING_FAILED_NOTICE);
    host.status = { in_progress: true, completed: false };
    await advance(PAIRING_POLL_INTERVAL_MS);
    expect(notice()).toBeUndefined();
    host.status = { in_progress: false, completed: false };
    await advance(PAIRING_POLL_INTERVAL_MS);
    expect(notice()).toBe(PAIRING_FAILED_NOTICE);
  });

  it("closes on a mouse-down on the backdrop itself or a click on the close button, not from inside", async () => {
    const { onClose } = show();
    await advance(0);
    fireEvent.mouseDown(document.querySelector(".pair-modal")!);
    fireEvent.mouseDown(document.querySelector(".pair-code")!);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.querySelector(".modal-backdrop")!);
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(document.querySelector(".modal-close")!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
