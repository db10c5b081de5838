// What the App hands to its actions. Each action (saving a dwelling, deleting a received
// inspection, storing a PDF, ...) is a plain function given these handles, so a test calls it
// with a handful of fakes and draws nothing.

import type { HostInvoke } from "../document/store";
import type { Inspection, StateDocument } from "../document/records";

export type Screen = "home" | "properties" | "inspections" | "settings" | "report";

/** Shows a notice: replaces the one shown; with a display time, a timer later empties the line. */
export type ShowNotice = (text: string, displayMs?: number) => void;

export interface AppHandles {
  /** The document most recently made current; read it when an action starts and after each await. */
  readonly documentRef: { readonly current: StateDocument };
  /** Makes a document current (shown at once) and saves it whole; rejects with the save's error. */
  persistState(document: StateDocument): Promise<void>;
  /** The page's store operations on the current database (saves refused until the load succeeded). */
  readonly store: {
    saveState(document: StateDocument): Promise<void>;
    upsertProperty: import("../document/store").DocumentStore["upsertProperty"];
    upsertInspection: import("../document/store").DocumentStore["upsertInspection"];
  };
  /** Calls a host command; rejects with its error text. */
  readonly invoke: HostInvoke;
  showNotice: ShowNotice;
  setScreen(screen: Screen): void;
  /** The inspection open on the report screen, as it is now. */
  getCurrentInspection(): Inspection | undefined;
  setCurrentInspection(inspection: Inspection | undefined): void;
  setRoomIndex(index: number): void;
  /** Closes the property editor: `propertyEditorOpen` false, `editedProperty` none. */
  closePropertyEditor(): void;
  /** The dwelling the open editor edits; none for a new one. */
  getEditedProperty(): import("../document/records").Property | undefined;
  /** The web view's confirm dialog. */
  confirm(message: string): boolean;
}
