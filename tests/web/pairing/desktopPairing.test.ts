import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  PAIRING_FAILED_NOTICE,
  PAIRING_POLL_INTERVAL_MS,
  PAIRING_POLL_TICK_MARK,
  RECEIVED_CLOSE_DELAY_MS,
  startDesktopPairing,
} from "../../../web/pairing/desktopPairing";
import type { PairingViewState } from "../../../web/pairing/desktopPairing";
import type { StateDocument } from "../../../web/document/records";
import type { PollTickDetail } from "../../../web/app/pollTicks";
import { FakePairingHost } from "./fakePairingHost";

const doc: StateDocument = { properties: [], inspections: [] };

function start(host: FakePairingHost, data: StateDocument = doc) {
  const view: PairingViewState = { transferring: false, transferReceived: false, noticeText: "" };
  const onClose = vi.fn();
  const cancel = startDesktopPairing(data, {
    invoke: host.invoke,
    update: (change) => Object.assign(view, change),
    onClose,
  });
  return { view, onClose, cancel };
}

const flush = () => vi.advanceTimersByTimeAsync(0);
const ticks = (n: number) => vi.advanceTimersByTimeAsync(n * PAIRING_POLL_INTERVAL_MS);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("startDesktopPairing", () => {
  it("hands the document over, asks the info and the baseline, then polls status before revision", async () => {
    const host = new FakePairingHost();
    const data: StateDocument = { properties: [], inspections: [], furnishedInventoryEnabled: true };
    const { view } = start(host, data);
    await flush();
    expect(host.commands()).toEqual(["set_pairing_data", "pairing_info", "import_revision"]);
    expect(host.calls[0].args).toEqual({ data });
    expect(view.pairingInfo).toEqual(host.info);

    await vi.advanceTimersByTimeAsync(PAIRING_POLL_INTERVAL_MS - 1);
    expect(host.calls).toHaveLength(3);
    await ticks(2);
    expect(host.commands().slice(3)).toEqual([
      "pairing_transfer_status",
      "import_revision",
      "pairing_transfer_status",
      "import_revision",
    ]);
  });

  it.each([
    ["completed alone", { in_progress: false, completed: true }],
    ["both flags", { in_progress: true, completed: true }],
  ])("a status with %s shows received, stops polling without asking the revision, closes 1100 ms later", async (_, status) => {
    const host = new FakePairingHost();
    const { view, onClose } = start(host);
    await flush();
    host.status = status;
    await ticks(1);
    expect(host.commands().slice(3)).toEqual(["pairing_transfer_status"]);
    expect(view).toMatchObject({ transferring: false, transferReceived: true });

    await vi.advanceTimersByTimeAsync(RECEIVED_CLOSE_DELAY_MS - 1);
    expect(onClose).not.toHaveBeenCalled();
    expect(host.calls).toHaveLength(4);
    await vi.advanceTimersByTimeAsync(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("shows a transfer while the host reports it and goes back to waiting when it stops", async () => {
    const host = new FakePairingHost();
    const { view } = start(host);
    await flush();
    host.status = { in_progress: true, completed: false };
    await ticks(1);
    expect(view).toMatchObject({ transferring: true, transferReceived: false });
    host.status = { in_progress: false, completed: false };
    await ticks(1);
    expect(view).toMatchObject({ transferring: false, transferReceived: false });
  });

  it("takes a revision change as a transfer unless the folder became empty", async () => {
    const host = new FakePairingHost();
    host.revision = "a.json:10:5";
    const { view, onClose } = start(host);
    await flush();
    host.revision = "";
    await ticks(3);
    expect(view.transferReceived).toBe(false);
    expect(host.commands().filter((cmd) => cmd === "pairing_transfer_status")).toHaveLength(3);

    host.revision = "b.json:11:7";
    await ticks(1);
    expect(view).toMatchObject({ transferring: false, transferReceived: true });
    const callsAtReceived = host.calls.length;
    await vi.advanceTimersByTimeAsync(RECEIVED_CLOSE_DELAY_MS);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(host.calls).toHaveLength(callsAtReceived);
  });

  it("never overlaps ticks: a slow status answer delays the next tick", async () => {
    const host = new FakePairingHost();
    start(host);
    await flush();
    const held = host.hold("pairing_transfer_status");
    await ticks(5);
    expect(host.commands().slice(3)).toEqual(["pairing_transfer_status"]);
    held.release();
    await flush();
    expect(host.commands().slice(3)).toEqual(["pairing_transfer_status", "import_revision"]);
    await ticks(1);
    expect(host.commands().slice(3)).toEqual([
      "pairing_transfer_status",
      "import_revision",
      "pairing_transfer_status",
      "import_revision",
    ]);
  });

  it("ignores failures while polling", async () => {
    const host = new FakePairingHost();
    const { view } = start(host);
    await flush();
    host.failing.add("pairing_transfer_status");
    await ticks(2);
    host.failing.clear();
    host.revision = "c.json:1:1";
    await ticks(1);
    expect(view).toMatchObject({ transferReceived: true, noticeText: "" });
  });

  it("marks the end of each tick, a failed one too, with the moment it began", async () => {
    // Fake timers only: the fake performance object keeps no marks.
    vi.useRealTimers();
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
    performance.clearMarks(PAIRING_POLL_TICK_MARK);
    const host = new FakePairingHost();
    host.failing.add("pairing_transfer_status");
    start(host);
    await flush();
    expect(performance.getEntriesByName(PAIRING_POLL_TICK_MARK)).toEqual([]);
    const beforeTicks = performance.now();
    await ticks(2);
    const marks = performance.getEntriesByName(PAIRING_POLL_TICK_MARK, "mark") as PerformanceMark[];
    expect(marks).toHaveLength(1);
    const { startedAt } = marks[0].detail as PollTickDetail;
    expect(startedAt).toBeGreaterThanOrEqual(beforeTicks);
    expect(marks[0].startTime).toBeGreaterThanOrEqual(startedAt);
  });

  it.each(["set_pairing_data", "pairing_info", "import_revision"])(
    "shows the notice and starts no poll when %s fails",
    async (cmd) => {
      const host = new FakePairingHost();
      host.failing.add(cmd);
      const { view } = start(host);
      await flush();
      await ticks(3);
      expect(view.noticeText).toBe(PAIRING_FAILED_NOTICE);
      expect(host.commands()).not.toContain("pairing_transfer_status");
      // the address and code stay shown when only the baseline failed
      expect(view.pairingInfo !== undefined).toBe(cmd === "import_revision");
    },
  );

  it.each([
    ["pairing_info", "answers"],
    ["pairing_info", "fails"],
    ["import_revision", "answers"],
    ["import_revision", "fails"],
  ])("a run cancelled while %s is pending and then %s changes nothing more and starts no poll", async (cmd, outcome) => {
    const host = new FakePairingHost();
    const held = host.hold(cmd);
    const { view, cancel, onClose } = start(host);
    await flush();
    cancel();
    if (outcome === "fails") host.failing.add(cmd);
    held.release();
    await ticks(5);
    expect(view).toMatchObject({ transferring: false, transferReceived: false, noticeText: "" });
    expect(view.pairingInfo !== undefined).toBe(cmd === "import_revision");
    expect(host.commands()).not.toContain("pairing_transfer_status");
    expect(onClose).not.toHaveBeenCalled();
  });

  it("a run cancelled while a tick waits changes nothing and asks nothing more", async () => {
    const host = new FakePairingHost();
    const { view, cancel, onClose } = start(host);
    await flush();
    const held = host.hold("pairing_transfer_status");
    await ticks(1);
    cancel();
    host.status = { in_progress: true, completed: true };
    held.release();
    await ticks(10);
    expect(view).toMatchObject({ transferring: false, transferReceived: false });
    expect(host.commands().slice(3)).toEqual(["pairing_transfer_status"]);
    await vi.advanceTimersByTimeAsync(RECEIVED_CLOSE_DELAY_MS);
    expect(onClose).not.toHaveBeenCalled();
  });

  it("cancelling stops a pending close", async () => {
    const host = new FakePairingHost();
    const { view, cancel, onClose } = start(host);
    await flush();
    host.status = { in_progress: false, completed: true };
    await ticks(1);
    expect(view.transferReceived).toBe(true);
    cancel();
    await vi.advanceTimersByTimeAsync(RECEIVED_CLOSE_DELAY_MS * 2);
    expect(onClose).not.toHaveBeenCalled();
  });
});
