// The App's delete action for the property editor: removes a dwelling once the user confirms;
// its inspections stay, each carrying a copy of the dwelling.

import { listOf } from "../document";
import type { Property, StateDocument } from "../document";
import type { EditorHandles } from "./editorHandles";

type DeleteHandles = Pick<EditorHandles, "documentRef" | "persistState" | "closePropertyEditor" | "showNotice" | "confirm">;

/** The document without the dwelling; its inspections keep `property` as their snapshot. */
function documentWithoutProperty(document: StateDocument, property: Property, now: string): StateDocument {
  return {
    ...document,
    properties: document.properties.filter((candidate) => candidate.id !== property.id),
    inspections: document.inspections.map((inspection) =>
      inspection.propertyId === property.id ? { ...inspection, propertySnapshot: property, updatedAt: now } : inspection,
    ),
    deletedPropertyIds: [...new Set([...listOf<string>(document.deletedPropertyIds), property.id])],
  };
}

/**
 * Deletes a dwelling after the web view's confirm dialog. Resolves true once deleted; false when
 * the user declined or the save failed (the editor stays open; the document shown is already
 * without the dwelling, as `persistState` shows before it saves).
 */
export async function deleteProperty(app: DeleteHandles, property: Property): Promise<boolean> {
  const question =
    "Supprimer le bien « " + property.name + " » ? Ses états des lieux seront conservés avec une copie des informations du bien.";
  if (!app.confirm(question)) return false;
  try {
    await app.persistState(documentWithoutProperty(app.documentRef.current, property, new Date().toISOString()));
  } catch {
    return false;
  }
  app.closePropertyEditor();
  app.showNotice("Bien supprimé", 2500);
  return true;
}
