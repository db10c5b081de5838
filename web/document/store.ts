// The page's store: the whole state document in row 1 of the table `app_state` of the SQLite
// database that the shell's SQL plugin opens. Loading folds the received uploads in; every save
// writes the whole document. A save is refused until a load has succeeded in this page, so that
// a document built on the empty one after a failed load never replaces the stored one.

import { EMPTY_STATE } from "./defaults";
import { foldImports } from "./merge";
import { isObject, listOf } from "./records";
import type { Inspection, Property, StateDocument } from "./records";

/** How the store reaches the host: a command name and its argument object; the promise rejects with the error text. */
export type HostInvoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

export const DATABASE_NAME = "sqlite:quartela.sqlite";
export const CREATE_STATE_TABLE =
  "CREATE TABLE IF NOT EXISTS app_state (id INTEGER PRIMARY KEY CHECK (id = 1), data_json TEXT NOT NULL)";
export const SELECT_STATE = "SELECT data_json FROM app_state WHERE id = 1";
export const UPSERT_STATE =
  "INSERT INTO app_state(id,data_json) VALUES(1,?) ON CONFLICT(id) DO UPDATE SET data_json=excluded.data_json";

/** Names of the performance marks that `loadState` sets at its start and as each step ends. */
export const LOAD_MARKS = {
  start: "quartela:load-start",
  storedRead: "quartela:load-stored-read",
  storedParsed: "quartela:load-stored-parsed",
  importsRead: "quartela:load-imports-read",
  folded: "quartela:load-folded",
} as const;

export const SAVE_BEFORE_LOAD_ERROR = "Enregistrement refusé : les données enregistrées n’ont pas encore été chargées.";
export const STORED_DOCUMENT_ERROR = "Document enregistré illisible : les listes des biens et des états des lieux manquent.";

/** The page's handle on one database of the SQL plugin. */
export class SqlDatabase {
  constructor(
    readonly path: string,
    private readonly invoke: HostInvoke,
  ) {}

  async execute(query: string, values: unknown[] = []): Promise<{ rowsAffected: number; lastInsertId: number }> {
    const reply = await this.invoke("plugin:sql|execute", { db: this.path, query, values });
    const [rowsAffected, lastInsertId] = Array.isArray(reply) ? reply : [];
    return { rowsAffected, lastInsertId };
  }

  async select<Row>(query: string, values: unknown[] = []): Promise<Row[]> {
    return listOf<Row>(await this.invoke("plugin:sql|select", { db: this.path, query, values }));
  }

  async close(): Promise<void> {
    await this.invoke("plugin:sql|close", { db: this.path });
  }
}

function parseStoredDocument(text: unknown): StateDocument {
  const document: unknown = JSON.parse(String(text));
  if (!isObject(document) || !Array.isArray(document.properties) || !Array.isArray(document.inspections)) {
    throw new Error(STORED_DOCUMENT_ERROR);
  }
  return document as StateDocument;
}

export interface DocumentStore {
  openSqlStore(): Promise<SqlDatabase>;
  loadState(): Promise<StateDocument>;
  saveState(document: StateDocument): Promise<void>;
  upsertProperty(document: StateDocument, property: Property): Promise<StateDocument>;
  upsertInspection(document: StateDocument, inspection: Inspection): Promise<StateDocument>;
  /**
   * Folds every stored upload into a document. Given a function, it folds into the document
   * that the function gives once the host has answered, so that a fold never starts from a
   * document replaced while the host was reading the uploads.
   */
  mergeImportedPackets(document: StateDocument | (() => StateDocument)): Promise<StateDocument>;
}

/** The document with `property` first and the other dwellings in their order. */
export function withProperty(document: StateDocument, property: Property): StateDocument {
  return { ...document, properties: [property, ...document.properties.filter((p) => p.id !== property.id)] };
}

/** The document with `inspection` first and the other inspections in their order. */
export function withInspection(document: StateDocument, inspection: Inspection): StateDocument {
  return { ...document, inspections: [inspection, ...document.inspections.filter((i) => i.id !== inspection.id)] };
}

/** A store that reaches the host through `invoke` (the page binds it to its bridge). */
export function createDocumentStore(invoke: HostInvoke): DocumentStore {
  let database: SqlDatabase | undefined;
  let loaded = false;

  async function openSqlStore(): Promise<SqlDatabase> {
    if (!database) database = new SqlDatabase(String(await invoke("plugin:sql|load", { db: DATABASE_NAME })), invoke);
    await database.execute(CREATE_STATE_TABLE);
    return database;
  }

  const readImports = async () => listOf<unknown>(await invoke("read_imports", {}));

  async function mergeImportedPackets(document: StateDocument | (() => StateDocument)): Promise<StateDocument> {
    const packets = await readImports();
    return foldImports(typeof document === "function" ? document() : document, packets);
  }

  // The uploads are asked for with the row: the host reads them while it selects and sends the
  // row. The steps are marked on the page's performance timeline (read by the launch benchmark).
  async function loadState(): Promise<StateDocument> {
    performance.mark(LOAD_MARKS.start);
    const db = await openSqlStore();
    const selected = db.select<{ data_json: unknown }>(SELECT_STATE);
    const received = readImports();
    received.catch(() => {}); // awaited below, unless the row fails the load first
    const rows = await selected;
    performance.mark(LOAD_MARKS.storedRead);
    const stored = rows.length > 0 ? parseStoredDocument(rows[0].data_json) : structuredClone(EMPTY_STATE);
    performance.mark(LOAD_MARKS.storedParsed);
    const packets = await received;
    performance.mark(LOAD_MARKS.importsRead);
    const document = foldImports(stored, packets);
    performance.mark(LOAD_MARKS.folded);
    loaded = true;
    return document;
  }

  // Saves reach row 1 in the order they were begun: the bridge may deliver a small call begun
  // after a large one first, so a save begun while a write is on its way waits for it. Each save
  // is the whole document, so of the saves waiting only the newest is written; each caller
  // settles with the write that carried its document or a newer one.
  //
  // `storedDocument` is the document that row 1 holds, known only while no write is on its way.
  // A document is never changed once made (each change builds a new one), so saving that same
  // object again would write the same text: the dwelling and PDF helpers save, then their caller
  // saves the same document once more.
  interface Write {
    document: StateDocument;
    done: Promise<void>;
  }
  let storedDocument: StateDocument | undefined;
  let writing: Write | undefined;
  let waiting: Write | undefined;

  async function write(next: Write): Promise<void> {
    if (waiting === next) waiting = undefined;
    writing = next;
    storedDocument = undefined;
    try {
      const db = await openSqlStore();
      await db.execute(UPSERT_STATE, [JSON.stringify(next.document)]);
      storedDocument = next.document;
    } finally {
      writing = undefined;
    }
  }

  async function saveState(document: StateDocument): Promise<void> {
    if (!loaded) throw new Error(SAVE_BEFORE_LOAD_ERROR);
    if (waiting) {
      waiting.document = document;
      return waiting.done;
    }
    if (writing) {
      if (writing.document === document) return writing.done;
      const next = { document } as Write;
      next.done = writing.done.catch(() => {}).then(() => write(next));
      waiting = next;
      return next.done;
    }
    if (document === storedDocument) return;
    const next = { document } as Write;
    next.done = write(next);
    return next.done;
  }

  async function upsertProperty(document: StateDocument, property: Property): Promise<StateDocument> {
    const updated = withProperty(document, property);
    await saveState(updated);
    return updated;
  }

  async function upsertInspection(document: StateDocument, inspection: Inspection): Promise<StateDocument> {
    const updated = withInspection(document, inspection);
    await saveState(updated);
    return updated;
  }

  return { openSqlStore, loadState, saveState, upsertProperty, upsertInspection, mergeImportedPackets };
}
