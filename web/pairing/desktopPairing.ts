// One pairing run of the desktop's pairing dialog: hand the document to the host, show the
// pairing link, then watch the host until a phone's upload has arrived. Plain code without
// React: the dialog passes its state setter and `onClose`, a test passes fakes.

import type { HostInvoke } from "../document/store";
import type { StateDocument } from "../document/records";
import { markPollTick } from "../app/pollTicks";

export const PAIRING_POLL_INTERVAL_MS = 350;
export const RECEIVED_CLOSE_DELAY_MS = 1100;
/** Marked as each tick of the dialog's watch ends (see markPollTick). */
export const PAIRING_POLL_TICK_MARK = "quartela:pairing-poll-tick";
export const PAIRING_FAILED_NOTICE = "Ouvrez cette fenêtre dans l’application PC installée.";

/** The reply of `pairing_info`. */
export interface PairingInfo {
  host: string;
  port: number;
  code: string;
  qr: string;
}

/** The reply of `pairing_transfer_status`. */
export interface TransferStatus {
  in_progress: boolean;
  completed: boolean;
}

/** What a run may change in the dialog. */
export interface PairingViewState {
  pairingInfo?: PairingInfo;
  transferring: boolean;
  transferReceived: boolean;
  noticeText: string;
}

export interface PairingRunHandles {
  invoke: HostInvoke;
  /** Merges a change into the dialog's state. */
  update(change: Partial<PairingViewState>): void;
  onClose(): void;
}

/** Stops the run: no further command, no state change, no close. */
export type CancelPairingRun = () => void;

export function startDesktopPairing(data: StateDocument, handles: PairingRunHandles): CancelPairingRun {
  const { invoke, update, onClose } = handles;
  let cancelled = false;
  let baselineRevision = "";
  let tickRunning = false;
  let pollTimer: ReturnType<typeof setInterval> | undefined;
  let closeTimer: ReturnType<typeof setTimeout> | undefined;

  function stopPolling() {
    if (pollTimer !== undefined) clearInterval(pollTimer);
    pollTimer = undefined;
  }

  function showReceived() {
    update({ transferring: false, transferReceived: true });
    stopPolling();
    closeTimer = setTimeout(onClose, RECEIVED_CLOSE_DELAY_MS);
  }

  async function tick() {
    tickRunning = true;
    const startedAt = performance.now();
    try {
      const status = (await invoke("pairing_transfer_status", {})) as TransferStatus;
      if (cancelled) return;
      if (status.in_progress) update({ transferring: true, transferReceived: false });
      if (status.completed) {
        showReceived();
        return;
      }
      if (!status.in_progress) update({ transferring: false });
      const revision = String(await invoke("import_revision", {}));
      if (cancelled) return;
      if (revision !== baselineRevision && revision !== "") {
        baselineRevision = revision;
        showReceived();
      }
    } catch {
      // the next firing asks again
    } finally {
      tickRunning = false;
      markPollTick(PAIRING_POLL_TICK_MARK, startedAt);
    }
  }

  async function run() {
    try {
      await invoke("set_pairing_data", { data });
      if (cancelled) return;
      const info = (await invoke("pairing_info", {})) as PairingInfo;
      if (cancelled) return;
      update({ pairingInfo: info, transferring: false, transferReceived: false });
      const revision = await invoke("import_revision", {});
      if (cancelled) return;
      baselineRevision = String(revision);
    } catch {
      if (!cancelled) update({ noticeText: PAIRING_FAILED_NOTICE });
      return;
    }
    pollTimer = setInterval(() => {
      if (tickRunning || cancelled) return;
      void tick();
    }, PAIRING_POLL_INTERVAL_MS);
  }

  void run();

  return () => {
    cancelled = true;
    stopPolling();
    if (closeTimer !== undefined) clearTimeout(closeTimer);
    closeTimer = undefined;
  };
}
