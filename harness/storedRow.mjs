// Row 1 of the page's table `app_state` in the program's database file: seeded before a start (or
// between a write and a reload of the page) and read back, with the statements the page uses.
import { mkdirSync } from "node:fs";
import path from "node:path";
import Database from "better-sqlite3";
import { userFolders } from "./window.mjs";

// The page's own statements (web/document/store.ts; tests/web/app/harnessAgreement.test.ts holds them equal).
export const DATABASE_NAME = "sqlite:quartela.sqlite";
export const CREATE_STATE_TABLE =
  "CREATE TABLE IF NOT EXISTS app_state (id INTEGER PRIMARY KEY CHECK (id = 1), data_json TEXT NOT NULL)";
export const SELECT_STATE = "SELECT data_json FROM app_state WHERE id = 1";
export const UPSERT_STATE =
  "INSERT INTO app_state(id,data_json) VALUES(1,?) ON CONFLICT(id) DO UPDATE SET data_json=excluded.data_json";

/** The database file of a run on `home`. */
export function databaseFile(home) {
  return path.join(userFolders(home).appData, "quartela.sqlite");
}

/**
 * Writes row 1 as `text` (a document is written as its JSON), in a database made as the SQL
 * plugin makes new ones (WAL). A running program sees it at its next read.
 */
export function writeStoredRow(home, content) {
  mkdirSync(userFolders(home).appData, { recursive: true });
  const db = new Database(databaseFile(home));
  try {
    db.pragma("journal_mode = WAL");
    db.exec(CREATE_STATE_TABLE);
    db.prepare(UPSERT_STATE).run(typeof content === "string" ? content : JSON.stringify(content));
  } finally {
    db.close();
  }
}

/** The text of row 1, or undefined when there is none (yet). */
export function readStoredRow(home) {
  const db = new Database(databaseFile(home), { readonly: true, fileMustExist: true });
  try {
    return db.prepare(SELECT_STATE).get()?.data_json;
  } finally {
    db.close();
  }
}

/** Row 1 parsed, or undefined when there is none (yet). */
export function readStoredDocument(home) {
  const text = readStoredRow(home);
  return text === undefined ? undefined : JSON.parse(text);
}
