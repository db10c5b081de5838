import { describe, expect, it } from "vitest";
import type { StateDocument } from "../../../web/document/records";
import { createImportPoll, IMPORT_POLL_TICK_MARK, type ImportPollDeps } from "../../../web/app/importPoll";
import type { PollTickDetail } from "../../../web/app/pollTicks";

const doc = (name: string): StateDocument => ({ properties: [{ id: name, name } as never], inspections: [] });

/** A poll over scripted host answers; `fold` gives the folded document for the base it is handed. */
function pollOver(options: {
  revisions: (string | Error)[];
  fold?: (base: StateDocument) => StateDocument | Error;
  beforeFold?: () => void;
  start?: StateDocument;
}) {
  const documentRef = { current: options.start ?? doc("start") };
  const calls: string[] = [];
  const saved: StateDocument[] = [];
  const deps: ImportPollDeps = {
    async invoke(cmd) {
      calls.push(cmd);
      const answer = options.revisions.shift();
      if (answer instanceof Error) throw answer.message;
      return answer;
    },
    documentRef,
    async mergeImportedPackets(current) {
      calls.push("read_imports");
      await Promise.resolve();
      options.beforeFold?.();
      const folded = (options.fold ?? ((base) => base))(current());
      if (folded instanceof Error) throw folded.message;
      return folded;
    },
    makeCurrent(document) {
      documentRef.current = document;
    },
    async saveState(document) {
      saved.push(document);
    },
  };
  return { poll: createImportPoll(deps), documentRef, calls, saved };
}

describe("the revision poll", () => {
  it("folds on the first answer, even an empty one, and saves nothing when the fold changes nothing", async () => {
    const { poll, calls, saved } = pollOver({ revisions: [""] });
    await poll.tick();
    expect(calls).toEqual(["import_revision", "read_imports"]);
    expect(poll.lastRevision()).toBe("");
    expect(saved).toEqual([]);
  });

  it("does nothing more while the revision stays the same", async () => {
    const { poll, calls } = pollOver({ revisions: ["r1", "r1", "r1"] });
    await poll.tick();
    await poll.tick();
    await poll.tick();
    expect(calls).toEqual(["import_revision", "read_imports", "import_revision", "import_revision"]);
  });

  it("shows and saves a fold that differs from the current document", async () => {
    const received = doc("received");
    const { poll, documentRef, saved } = pollOver({ revisions: ["r1"], fold: () => received });
    await poll.tick();
    expect(documentRef.current).toBe(received);
    expect(saved).toEqual([received]);
  });

  it("ends a tick quietly when import_revision fails, and asks again at the next", async () => {
    const { poll, calls, saved } = pollOver({ revisions: [new Error("os error"), "r1"], fold: () => doc("received") });
    await expect(poll.tick()).resolves.toBeUndefined();
    expect(poll.lastRevision()).toBeUndefined();
    await poll.tick();
    expect(calls).toEqual(["import_revision", "import_revision", "read_imports"]);
    expect(saved).toHaveLength(1);
  });

  it("after a failed fold, folds again only when the folder changes again", async () => {
    let folds = 0;
    const { poll, calls, saved } = pollOver({
      revisions: ["r1", "r1", "r2"],
      fold: () => (++folds === 1 ? new Error("read failed") : doc("received")),
    });
    await poll.tick();
    await poll.tick();
    expect(calls.filter((call) => call === "read_imports")).toHaveLength(1);
    await poll.tick();
    expect(calls.filter((call) => call === "read_imports")).toHaveLength(2);
    expect(saved).toHaveLength(1);
  });

  it("folds into the document made current while the host was listing the uploads", async () => {
    const newer = doc("saved meanwhile");
    const { poll, documentRef, saved } = pollOver({
      revisions: ["r1"],
      start: doc("older"),
      beforeFold: () => (documentRef.current = newer),
      fold: (base) => ({ ...base, inspections: [{ id: "received" } as never] }),
    });
    await poll.tick();
    expect(documentRef.current.properties).toEqual(newer.properties);
    expect(documentRef.current.inspections).toEqual([{ id: "received" }]);
    expect(saved).toEqual([documentRef.current]);
  });

  it("marks the end of every tick, whatever it found, with the moment the tick began", async () => {
    performance.clearMarks(IMPORT_POLL_TICK_MARK);
    const { poll } = pollOver({ revisions: [new Error("os error"), "r1", "r1"], fold: () => new Error("read failed") });
    for (let tick = 0; tick < 3; tick++) {
      const before = performance.now();
      await poll.tick();
      const marks = performance.getEntriesByName(IMPORT_POLL_TICK_MARK, "mark") as PerformanceMark[];
      expect(marks).toHaveLength(1);
      const { startedAt } = marks[0].detail as PollTickDetail;
      expect(startedAt).toBeGreaterThanOrEqual(before);
      expect(marks[0].startTime).toBeGreaterThanOrEqual(startedAt);
    }
  });
});
