// A stand-in for the host behind the page's bridge: the SQL plugin's load/execute/select over a
// real SQLite file (better-sqlite3) in a temporary folder, and `read_imports` from a list held
// in memory. Replies and failures take the bridge's forms: JSON values, and error texts.

import Database from "better-sqlite3";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export interface SqlHost {
  /** The invoke function to hand to the store. */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Every call made, in order: the command and, for SQL statements, the query text. */
  calls: string[];
  /** The uploads that `read_imports` answers with (copied on every call, as the host would). */
  imports: unknown[];
  /** When set, `read_imports` fails with this text. */
  importsError?: string;
  /** The rows of `app_state`, read directly from the file. */
  rows(): { id: number; data_json: string }[];
  /** Runs a statement directly on the file, outside the page's path. */
  run(query: string, ...values: unknown[]): void;
  /** The database file that `plugin:sql|load` opens for "sqlite:quartela.sqlite". */
  readonly databasePath: string;
  close(): void;
}

const PREFIX = "sqlite:";

export function createSqlHost(): SqlHost {
  const folder = mkdtempSync(join(tmpdir(), "quartela-store-"));
  const databases = new Map<string, Database.Database>();

  function database(name: unknown): Database.Database {
    const db = databases.get(String(name));
    if (!db) throw `unable to find database ${String(name)}`;
    return db;
  }

  function openFile(name: string): Database.Database {
    const file = join(folder, name.slice(PREFIX.length));
    const db = new Database(file);
    db.pragma("journal_mode = WAL");
    return db;
  }

  const host: SqlHost = {
    calls: [],
    imports: [],
    databasePath: join(folder, "quartela.sqlite"),
    async invoke(cmd, args = {}) {
      const query = typeof args.query === "string" ? args.query : undefined;
      host.calls.push(query ? `${cmd} ${query}` : cmd);
      try {
        switch (cmd) {
          case "plugin:sql|load": {
            const name = String(args.db);
            if (!databases.has(name)) databases.set(name, openFile(name));
            return name;
          }
          case "plugin:sql|execute": {
            const result = database(args.db).prepare(String(args.query)).run(...(args.values as unknown[]));
            return [result.changes, Number(result.lastInsertRowid)];
          }
          case "plugin:sql|select":
            return database(args.db).prepare(String(args.query)).all(...(args.values as unknown[]));
          case "read_imports":
            if (host.importsError !== undefined) throw host.importsError;
            return JSON.parse(JSON.stringify(host.imports));
          default:
            throw `Command ${cmd} not found`;
        }
      } catch (error) {
        throw error instanceof Error ? error.message : error;
      }
    },
    rows() {
      const db = new Database(host.databasePath, { readonly: true });
      try {
        return db.prepare("SELECT id, data_json FROM app_state ORDER BY id").all() as { id: number; data_json: string }[];
      } finally {
        db.close();
      }
    },
    run(query, ...values) {
      const db = new Database(host.databasePath);
      try {
        db.prepare(query).run(...values);
      } finally {
        db.close();
      }
    },
    close() {
      databases.forEach((db) => db.close());
      rmSync(folder, { recursive: true, force: true });
    },
  };
  return host;
}
