import { existsSync } from "node:fs";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  createDocumentStore,
  CREATE_STATE_TABLE,
  EMPTY_STATE,
  SAVE_BEFORE_LOAD_ERROR,
  SELECT_STATE,
  STORED_DOCUMENT_ERROR,
  UPSERT_STATE,
} from "../../../web/document";
import type { StateDocument } from "../../../web/document";
import { documentOf, inspection, packet, property } from "./support/fixtures";
import { holdUpserts } from "./support/heldUpserts";
import { createSqlHost } from "./support/sqlHost";
import type { SqlHost } from "./support/sqlHost";

const T1 = "2026-03-05T09:07:08.999Z";
const T2 = "2026-03-06T10:00:00.000Z";

let host: SqlHost;
beforeEach(() => {
  host = createSqlHost();
});
afterEach(() => host.close());

const storedDocuments = () => host.rows().map((row) => [row.id, JSON.parse(row.data_json)]);

describe("loading", () => {
  it("starts from a fresh empty document on first start, creating the file and the table but no row", async () => {
    expect(existsSync(host.databasePath)).toBe(false);
    const store = createDocumentStore(host.invoke);
    const document = await store.loadState();
    expect(document).toEqual({ properties: [], inspections: [] });
    expect(document).not.toBe(EMPTY_STATE);
    expect(host.calls).toEqual([
      "plugin:sql|load",
      `plugin:sql|execute ${CREATE_STATE_TABLE}`,
      `plugin:sql|select ${SELECT_STATE}`,
      "read_imports",
    ]);
    expect(host.rows()).toEqual([]);

    document.properties.push(property("p1"));
    await store.saveState(document);
    expect(EMPTY_STATE).toEqual({ properties: [], inspections: [] });
  });

  it("folds the stored uploads into the document without writing it", async () => {
    host.imports = [packet("u1", documentOf({ properties: [property("p1")], inspections: [inspection("i1", "p1", T1)] }))];
    const document = await createDocumentStore(host.invoke).loadState();
    expect(document.properties.map((p) => p.id)).toEqual(["p1"]);
    expect(document.inspections.map((i) => i.id)).toEqual(["i1"]);
    expect(document.foldedPacketIds).toEqual(["u1"]);
    expect(document).not.toHaveProperty("packetId");
    expect(host.rows()).toEqual([]);
  });

  it("gives back a saved document without optional members exactly as saved", async () => {
    const first = createDocumentStore(host.invoke);
    await first.loadState();
    const saved = documentOf({ properties: [property("p1")] });
    await first.saveState(saved);
    const loaded = await createDocumentStore(host.invoke).loadState();
    expect(JSON.stringify(loaded)).toBe(JSON.stringify(saved));
  });

  it.each([
    ["text that is not JSON", "{not json", SyntaxError, undefined, undefined],
    ["JSON that is not a document", '{"properties":{}}', Error, STORED_DOCUMENT_ERROR, undefined],
    // The uploads are asked for with the row: the row's failure is the one reported.
    ["text that is not JSON, read_imports failing too", "{not json", SyntaxError, undefined, "background task failed"],
  ])("fails on a stored row holding %s, writes nothing and refuses later saves", async (_case, text, errorType, message, importsError) => {
    host.importsError = importsError;
    host.run(CREATE_STATE_TABLE);
    host.run("INSERT INTO app_state(id, data_json) VALUES (1, ?)", text);
    const store = createDocumentStore(host.invoke);
    const failure = store.loadState();
    await expect(failure).rejects.toBeInstanceOf(errorType);
    if (message) await expect(failure).rejects.toThrow(message);
    await expect(store.saveState(documentOf())).rejects.toThrow(SAVE_BEFORE_LOAD_ERROR);
    expect(host.calls.filter((call) => call.includes("INSERT"))).toEqual([]);
    expect(host.rows()).toEqual([{ id: 1, data_json: text }]);
  });

  it("fails with the host's text when the uploads cannot be read, and refuses later saves", async () => {
    const store = createDocumentStore(host.invoke);
    await store.loadState();
    await store.saveState(documentOf({ properties: [property("kept")] }));

    host.importsError = "Permission denied (os error 13)";
    const restarted = createDocumentStore(host.invoke);
    await expect(restarted.loadState()).rejects.toBe("Permission denied (os error 13)");
    await expect(restarted.saveState(documentOf())).rejects.toThrow(SAVE_BEFORE_LOAD_ERROR);
    expect(storedDocuments()).toEqual([[1, documentOf({ properties: [property("kept")] })]]);
  });

  it("tries to load the database again after a failed load", async () => {
    let failLoad = true;
    const store = createDocumentStore(async (cmd, args) => {
      if (cmd === "plugin:sql|load" && failLoad) {
        failLoad = false;
        throw "unable to open database file";
      }
      return host.invoke(cmd, args);
    });
    await expect(store.loadState()).rejects.toBe("unable to open database file");
    await expect(store.loadState()).resolves.toEqual(documentOf());
    expect(host.calls.filter((call) => call === "plugin:sql|load")).toHaveLength(1);
  });
});

describe("saving", () => {
  it("refuses to save before a load has succeeded, also while the load is under way", async () => {
    const store = createDocumentStore(host.invoke);
    await expect(store.saveState(documentOf())).rejects.toThrow(SAVE_BEFORE_LOAD_ERROR);
    expect(host.calls).toEqual([]);
    const loading = store.loadState();
    await expect(store.saveState(documentOf({ properties: [property("early")] }))).rejects.toThrow(SAVE_BEFORE_LOAD_ERROR);
    await loading;
    expect(host.rows()).toEqual([]);
  });

  it("keeps exactly one row holding the last document, ensuring the table before each save", async () => {
    const store = createDocumentStore(host.invoke);
    await store.loadState();
    host.calls.length = 0;
    const documents = [1, 2, 3].map((n) => documentOf({ properties: [property(`p${n}`)], furnishedInventoryEnabled: n % 2 === 0 }));
    for (const document of documents) await store.saveState(document);
    expect(storedDocuments()).toEqual([[1, documents[2]]]);
    expect(host.rows()[0].data_json).toBe(JSON.stringify(documents[2]));
    expect(host.calls).toEqual(
      documents.flatMap(() => [`plugin:sql|execute ${CREATE_STATE_TABLE}`, `plugin:sql|execute ${UPSERT_STATE}`]),
    );
  });

  it.each([
    ["upsertProperty", "properties"],
    ["upsertInspection", "inspections"],
  ] as const)("%s puts the record first, drops its old copy, keeps the others in order and saves", async (operation, member) => {
    const store = createDocumentStore(host.invoke);
    await store.loadState();
    const make = (id: string, name: string) =>
      member === "properties" ? property(id, { name }) : inspection(id, "p", T1, { tenant: name });
    const start = documentOf({ [member]: [make("a", "A"), make("b", "B"), make("c", "C")] });
    const upsert = (document: StateDocument, record: ReturnType<typeof make>) =>
      operation === "upsertProperty" ? store.upsertProperty(document, record as never) : store.upsertInspection(document, record as never);

    const withNew = await upsert(start, make("n", "N"));
    expect(withNew[member].map((r) => r.id)).toEqual(["n", "a", "b", "c"]);
    const moved = await upsert(withNew, make("b", "B2"));
    expect(moved[member].map((r) => r.id)).toEqual(["b", "n", "a", "c"]);
    expect(moved[member][0]).toEqual(make("b", "B2"));
    expect(storedDocuments()).toEqual([[1, moved]]);
    expect(start[member].map((r) => r.id)).toEqual(["a", "b", "c"]);
  });

  describe("saving the same document again", () => {
    const upserts = () => host.calls.filter((call) => call.includes("INSERT")).length;

    it("sends an upserted document once when it is then saved as it is", async () => {
      const store = createDocumentStore(host.invoke);
      await store.loadState();
      const saved = await store.upsertProperty(documentOf(), property("p1", { name: "Séjour « 2 » 🏠" }));
      await store.saveState(saved);
      expect(upserts()).toBe(1);
      expect(host.rows()[0].data_json).toBe(JSON.stringify(saved));
    });

    it("sends it again after a failed save and after a save of another document", async () => {
      let failNext = false;
      const store = createDocumentStore(async (cmd, args) => {
        if (failNext && String(args?.query).includes("INSERT")) {
          failNext = false;
          throw "database or disk is full";
        }
        return host.invoke(cmd, args);
      });
      await store.loadState();
      const first = documentOf({ properties: [property("first")] });
      const second = documentOf({ properties: [property("second")] });

      failNext = true;
      await expect(store.saveState(first)).rejects.toBe("database or disk is full");
      await store.saveState(first);
      expect(upserts()).toBe(1);

      await store.saveState(second);
      await store.saveState(first);
      expect(upserts()).toBe(3);
      expect(host.rows()[0].data_json).toBe(JSON.stringify(first));
    });
  });

  // The bridge may deliver a small call begun after a large one first (the large one's text is
  // still uploading): the held upserts below are delivered the newest first.
  describe("saves begun while another is on its way", () => {
    const doc = (name: string) => documentOf({ properties: [property(name)] });
    // Its size does not matter here: the held calls stand for the bridge's delays.
    const large = documentOf({ properties: [property("large", { planDataUrl: "data:image/jpeg;base64,AAAA" })] });

    async function loadedStore() {
      const bridge = holdUpserts(host.invoke);
      const store = createDocumentStore(bridge.invoke);
      await store.loadState();
      return { bridge, store };
    }

    it("an earlier large save never lands after a later small one", async () => {
      const { bridge, store } = await loadedStore();
      const small = doc("small");
      const saves = [store.saveState(large), store.saveState(small)];
      await bridge.deliverNewestFirst();
      await Promise.all(saves);
      expect(storedDocuments()).toEqual([[1, small]]);
      expect(bridge.written).toEqual([large, small]);
    });

    it("of the saves waiting for one on its way, only the newest is written, and every caller settles with it", async () => {
      const { bridge, store } = await loadedStore();
      const [a, b, c, d] = ["a", "b", "c", "d"].map(doc);
      const saves = [a, b, c, d].map((document) => store.saveState(document));
      await bridge.deliverNewestFirst();
      await Promise.all(saves);
      expect(bridge.written).toEqual([a, d]);
      expect(storedDocuments()).toEqual([[1, d]]);
    });

    it.each([
      ["the write on its way", 0, ["rejected", "fulfilled", "fulfilled"], "c"],
      ["the write of the waiting documents", 1, ["fulfilled", "rejected", "rejected"], "a"],
    ])("a failure of %s fails only the callers whose document it carried; the next save writes", async (_case, failing, outcomes, kept) => {
      const { bridge, store } = await loadedStore();
      const [a, b, c] = ["a", "b", "c"].map(doc);
      const settling = Promise.allSettled([a, b, c].map((document) => store.saveState(document)));
      for (const write of [0, 1]) {
        await bridge.settle();
        expect(bridge.held).toHaveLength(1);
        if (write === failing) bridge.held[0].fail("database or disk is full");
        else bridge.held[0].deliver();
      }
      const settled = await settling;
      expect(settled.map((outcome) => outcome.status)).toEqual(outcomes);
      for (const outcome of settled) if (outcome.status === "rejected") expect(outcome.reason).toBe("database or disk is full");
      expect(storedDocuments()).toEqual([[1, doc(kept)]]);

      const next = store.saveState(c);
      await bridge.deliverNewestFirst();
      await next;
      expect(storedDocuments()).toEqual([[1, c]]);
    });

    it("saving a document again after overlapping saves writes it whenever the row does not hold it", async () => {
      const { bridge, store } = await loadedStore();
      const later = doc("later");
      const saves = [store.saveState(large), store.saveState(later)];
      await bridge.deliverNewestFirst();
      await Promise.all(saves);
      for (const document of [later, large, later, later]) {
        const saving = store.saveState(document);
        await bridge.deliverNewestFirst();
        await saving;
        expect(storedDocuments()).toEqual([[1, document]]);
      }
      // Saved as it is, the last one was not sent again.
      expect(bridge.written).toEqual([large, later, large, later]);
    });
  });

  it("an upsert whose save is refused gives no document", async () => {
    const store = createDocumentStore(host.invoke);
    await expect(store.upsertProperty(documentOf(), property("p"))).rejects.toThrow(SAVE_BEFORE_LOAD_ERROR);
    await expect(store.upsertInspection(documentOf(), inspection("i", "p", T1))).rejects.toThrow(SAVE_BEFORE_LOAD_ERROR);
  });
});

describe("mergeImportedPackets", () => {
  it("gives the document itself when there are no uploads", async () => {
    const document = documentOf({ properties: [property("p1")] });
    await expect(createDocumentStore(host.invoke).mergeImportedPackets(document)).resolves.toBe(document);
  });

  it("folds into the document current when the uploads arrive, given a function", async () => {
    host.imports = [packet("u1", documentOf({ inspections: [inspection("i1", "p1", T1)] }))];
    let current = documentOf({ properties: [property("before")] });
    const store = createDocumentStore(async (cmd, args) => {
      const reply = await host.invoke(cmd, args);
      if (cmd === "read_imports") current = documentOf({ properties: [property("made meanwhile")] });
      return reply;
    });
    const folded = await store.mergeImportedPackets(() => current);
    expect(folded.properties.map((p) => p.id)).toEqual(["made meanwhile"]);
    expect(folded.inspections.map((i) => i.id)).toEqual(["i1"]);
  });

  it("fails with the host's text when read_imports fails", async () => {
    host.importsError = "background task failed";
    await expect(createDocumentStore(host.invoke).mergeImportedPackets(documentOf())).rejects.toBe("background task failed");
  });
});

describe("across restarts", () => {
  it("keeps a desktop edit of a dwelling that a stored upload carries, and the switch turned off", async () => {
    host.imports = [
      packet("u1", documentOf({ properties: [property("p1", { name: "Phone" })], furnishedInventoryEnabled: true })),
    ];
    const first = createDocumentStore(host.invoke);
    const loaded = await first.loadState();
    expect(loaded.furnishedInventoryEnabled).toBe(true);
    const edited = await first.upsertProperty(loaded, { ...loaded.properties[0], name: "Desktop" });
    await first.saveState({ ...edited, furnishedInventoryEnabled: false });

    host.imports.push(packet("u2", documentOf({ inspections: [inspection("i1", "p1", T2)] })));
    const restarted = await createDocumentStore(host.invoke).loadState();
    expect(restarted.properties.map((p) => p.name)).toEqual(["Desktop"]);
    expect(restarted.furnishedInventoryEnabled).toBe(false);
    expect(restarted.inspections.map((i) => i.id)).toEqual(["i1"]);
    expect(restarted.foldedPacketIds).toEqual(["u1", "u2"]);
  });
});
