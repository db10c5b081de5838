// The App's save action for the property editor: turns the submitted form into a dwelling, puts
// it first in the document and saves the whole document.

import { BASE_ELEMENTS, isObject, listOf, newId, withProperty } from "../document";
import type { Property, Room } from "../document";
import type { EditorHandles } from "./editorHandles";
import { FALLBACK_ROOM_NAME } from "./constants";
import { lockedRooms, uniqueInOrder, usedRoomIds } from "./workingCopy";

type SaveHandles = Pick<EditorHandles, "documentRef" | "store" | "persistState" | "getEditedProperty" | "closePropertyEditor" | "showNotice">;

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** The form's room list, each room's elements led by the base elements; an unreadable field gives none. */
function roomsOfForm(text: string): Room[] {
  return listOf<unknown>(parseJson(text))
    .filter(isObject)
    .map((room) => ({ ...room, items: uniqueInOrder([...BASE_ELEMENTS, ...listOf<string>(room.items)]) }) as Room);
}

/** The submitted fields as the dwelling to store, members in their stored order. */
function propertyFromForm(
  fields: FormData,
  rooms: Room[],
  edited: Property | undefined,
  inventoryEnabled: boolean,
): Property {
  const text = (name: string) => {
    const value = fields.get(name);
    return typeof value === "string" ? value : "";
  };
  const furnished = inventoryEnabled ? text("furnished") === "true" : edited?.furnished;
  const planPagesText = text("planPages");
  const property: Property = {
    id: edited?.id ?? newId(),
    name: text("name").trim(),
    address: text("address").trim(),
    type: text("type"),
    surface: text("surface"),
    rooms,
    createdAt: edited?.createdAt ?? new Date().toISOString(),
  };
  if (typeof furnished === "boolean") property.furnished = furnished;
  if (text("planDataUrl") !== "") property.planDataUrl = text("planDataUrl");
  if (text("planPdfDataUrl") !== "") property.planPdfDataUrl = text("planPdfDataUrl");
  property.planPages = planPagesText === "" ? [] : listOf<string>(parseJson(planPagesText));
  if (edited?.planCalibration != null) property.planCalibration = edited.planCalibration;
  if (edited?.planCalibrationVersion != null) property.planCalibrationVersion = edited.planCalibrationVersion;
  return property;
}

/**
 * Stores the submitted dwelling. Resolves true once saved and the editor closed; false when a
 * room still used by an inspection was removed (the notice says which) or the save failed (the
 * editor stays open with its contents, nothing shown).
 */
export async function savePropertyForm(app: SaveHandles, form: HTMLFormElement): Promise<boolean> {
  const fields = new FormData(form);
  const formRooms = roomsOfForm(String(fields.get("rooms") ?? ""));
  const edited = app.getEditedProperty();
  const document = app.documentRef.current;

  const keptIds = new Set(formRooms.map((room) => room.id));
  const missing = lockedRooms(edited, usedRoomIds(document.inspections, edited?.id)).filter((room) => !keptIds.has(room.id));
  if (missing.length > 0) {
    app.showNotice(
      "Impossible de supprimer : " + missing.map((room) => room.name).join(", ") + " figure(nt) déjà dans un état des lieux.",
      4000,
    );
    return false;
  }

  const rooms = formRooms.length > 0 ? formRooms : [{ id: newId(), name: FALLBACK_ROOM_NAME, items: [...BASE_ELEMENTS] }];
  const property = propertyFromForm(fields, rooms, edited, document.furnishedInventoryEnabled === true);
  try {
    const saved = await app.store.upsertProperty(document, property);
    // The revision poll may have folded uploads into a newer document while the save ran: the
    // dwelling then goes into that one, so that neither the fold nor the dwelling is dropped.
    const latest = app.documentRef.current;
    await app.persistState(latest === document ? saved : withProperty(latest, property));
  } catch {
    return false;
  }
  app.closePropertyEditor();
  app.showNotice(edited ? "Bien modifié" : "Bien créé", 2300);
  return true;
}
