// The editor's private working copy of a dwelling and the rules that make and change it.
// Nothing here touches the state document.

import { defaultFurnishedInventory, defaultRoomItems, listOf, newId } from "../document";
import type { Inspection, InventoryItem, Property, Room } from "../document";
import { ADDED_ROOM_NAME, NEW_PROPERTY_ROOMS, RETIRED_ROOM_ITEMS } from "./constants";

/** The texts in order, each kept at its first occurrence. */
export function uniqueInOrder(texts: Iterable<string>): string[] {
  return [...new Set(texts)];
}

/** A room with a new id, that name and the default elements of that name. */
export function newRoom(name: string = ADDED_ROOM_NAME): Room {
  return { id: newId(), name, items: defaultRoomItems(name) };
}

/**
 * The room list the editor starts with: the default rooms for a new dwelling; for a stored one
 * its rooms, with retired elements dropped and the name's default elements back in.
 */
export function initialRooms(property: Property | undefined): Room[] {
  if (!property) return NEW_PROPERTY_ROOMS.map((name) => newRoom(name));
  return listOf<Room>(property.rooms).map((room) => ({
    ...room,
    items: uniqueInOrder([
      ...listOf<string>(room.items).filter((item) => !RETIRED_ROOM_ITEMS.includes(item)),
      ...defaultRoomItems(room.name),
    ]),
  }));
}

/** The furnished switch at opening: the stored choice, else whether any room has inventory lines. */
export function initialFurnished(property: Property | undefined): boolean {
  if (!property) return false;
  if (typeof property.furnished === "boolean") return property.furnished;
  return listOf<Room>(property.rooms).some((room) => hasInventoryLines(room));
}

function hasInventoryLines(room: Room): boolean {
  return listOf<InventoryItem>(room.inventoryItems).length > 0;
}

/**
 * The rooms after the furnished switch is turned on or off. Turning it on fills every room with
 * its default furnished inventory, but only while no room has a line yet; turning it off keeps
 * the lines (hidden, and saved with the dwelling).
 */
export function roomsAfterFurnishedSwitch(rooms: Room[], on: boolean): Room[] {
  if (!on || rooms.some(hasInventoryLines)) return rooms;
  return rooms.map((room) => ({ ...room, inventoryItems: defaultFurnishedInventory(room) }));
}

/** The ids of every room of every inspection of this dwelling: rooms the editor may not remove. */
export function usedRoomIds(inspections: readonly Inspection[], propertyId: string | undefined): Set<string> {
  const used = new Set<string>();
  if (propertyId === undefined) return used;
  for (const inspection of inspections) {
    if (inspection.propertyId !== propertyId) continue;
    for (const room of listOf<Room>(inspection.rooms)) used.add(room.id);
  }
  return used;
}

/** The stored rooms of a dwelling that inspections use, in stored order. */
export function lockedRooms(property: Property | undefined, used: ReadonlySet<string>): Room[] {
  return listOf<Room>(property?.rooms).filter((room) => used.has(room.id));
}

/** The plan fields of the working copy. */
export interface PlanFields {
  planDataUrl: string;
  planPdfDataUrl: string;
  planPages: string[];
}

/** No plan at all, as "Supprimer le plan" leaves it. */
export function noPlan(): PlanFields {
  return { planDataUrl: "", planPdfDataUrl: "", planPages: [] };
}

/** The plan fields at opening; stored pages win, even an empty list, over the single image. */
export function initialPlan(property: Property | undefined): PlanFields {
  if (!property) return noPlan();
  const planDataUrl = property.planDataUrl ?? "";
  const planPages = Array.isArray(property.planPages) ? [...property.planPages] : planDataUrl ? [planDataUrl] : [];
  return { planDataUrl, planPdfDataUrl: property.planPdfDataUrl ?? "", planPages };
}
