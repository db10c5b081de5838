// The App's handles for the editor's actions, over the real store and a real SQLite file: the
// document made current, the notices shown, whether the editor was closed, the confirm answer.

import { createDocumentStore, UPSERT_STATE } from "../../../../web/document";
import type { Property, StateDocument } from "../../../../web/document";
import type { EditorHandles } from "../../../../web/editor/editorHandles";
import { createSqlHost } from "../../document/support/sqlHost";
import type { SqlHost } from "../../document/support/sqlHost";

export interface EditorApp extends EditorHandles {
  documentRef: { current: StateDocument };
  /** Replaceable, so that a test can make one store operation fail or act meanwhile. */
  store: EditorHandles["store"];
  host: SqlHost;
  notices: [text: string, displayMs: number | undefined][];
  closed: number;
  confirmAnswer: boolean;
  questions: string[];
  editedProperty: Property | undefined;
  /** The document in row 1 of the database, parsed. */
  storedDocument(): StateDocument | undefined;
}

/** A loaded store over `stored` (written to the database first) and handles around it. */
export async function startEditorApp(stored: StateDocument, editedProperty?: Property): Promise<EditorApp> {
  const host = createSqlHost();
  await host.invoke("plugin:sql|load", { db: "sqlite:quartela.sqlite" });
  await host.invoke("plugin:sql|execute", {
    db: "sqlite:quartela.sqlite",
    query: "CREATE TABLE IF NOT EXISTS app_state (id INTEGER PRIMARY KEY CHECK (id = 1), data_json TEXT NOT NULL)",
    values: [],
  });
  await host.invoke("plugin:sql|execute", { db: "sqlite:quartela.sqlite", query: UPSERT_STATE, values: [JSON.stringify(stored)] });
  const store = createDocumentStore(host.invoke);
  const loaded = await store.loadState();
  const app: EditorApp = {
    host,
    documentRef: { current: loaded },
    notices: [],
    closed: 0,
    confirmAnswer: true,
    questions: [],
    editedProperty,
    store,
    invoke: host.invoke,
    async persistState(document) {
      app.documentRef.current = document;
      await store.saveState(document);
    },
    showNotice: (text, displayMs) => app.notices.push([text, displayMs]),
    setScreen: () => {},
    closePropertyEditor() {
      app.closed++;
      app.editedProperty = undefined;
    },
    getEditedProperty: () => app.editedProperty,
    confirm(message) {
      app.questions.push(message);
      return app.confirmAnswer;
    },
    storedDocument() {
      const rows = host.rows();
      return rows.length > 0 ? JSON.parse(rows[0].data_json) : undefined;
    },
  };
  return app;
}
