import type { CoreHandles } from "../app/handles";
import type { Property } from "../document/records";

/** What the dwelling editor's actions are given beyond the core handles: the editor's own state. */
export interface EditorHandles extends CoreHandles {
  /** Closes the property editor: `propertyEditorOpen` false, `editedProperty` none. */
  closePropertyEditor(): void;
  /** The dwelling the open editor edits; none for a new one. */
  getEditedProperty(): Property | undefined;
}
