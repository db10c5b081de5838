// What the App gives to its actions. Each action (saving a dwelling, deleting a received
// inspection, storing a PDF, ...) is a plain function given these handles, so a test calls it
// with a handful of fakes and draws nothing. Every feature is given the core handles; a feature
// that needs more declares its own handles beside its actions (ReportHandles, EditorHandles).

import type { DocumentStore, HostInvoke } from "../document/store";
import type { StateDocument } from "../document/records";

export type Screen = "home" | "properties" | "inspections" | "settings" | "report";

/** Shows a notice: replaces the one shown; with a display time, a timer later empties the line. */
export type ShowNotice = (text: string, displayMs?: number) => void;

export interface CoreHandles {
  /** The document most recently made current; read it when an action starts and after each await. */
  readonly documentRef: { readonly current: StateDocument };
  /** Makes a document current (shown at once) and saves it whole; rejects with the save's error. */
  persistState(document: StateDocument): Promise<void>;
  /** The page's store operations on the current database (saves refused until the load succeeded). */
  readonly store: {
    saveState(document: StateDocument): Promise<void>;
    upsertProperty: DocumentStore["upsertProperty"];
    upsertInspection: DocumentStore["upsertInspection"];
  };
  /** Calls a host command; rejects with its error text. */
  readonly invoke: HostInvoke;
  showNotice: ShowNotice;
  setScreen(screen: Screen): void;
  /** The web view's confirm dialog. */
  confirm(message: string): boolean;
}
