// Reading a received document (the `data` of an upload) before it is merged. An upload stays in
// the imports folder and is folded again at every load, so one broken record must never make
// the fold fail: a record that cannot be identified or shown is skipped, a missing list inside
// an accepted record is read as empty, and the rest of the upload folds as usual. Well-formed
// records come through as the very same objects.

import { isObject, listOf } from "./records";
import type { Inspection, Observation, Property, Room, StateDocument } from "./records";

/** The members that the merge and every screen read as texts. */
const INSPECTION_TEXT_MEMBERS = ["id", "propertyId", "kind", "date", "status", "updatedAt"] as const;

/** The list without its entries that fail `keep`; the list itself when every entry passes. */
function filterKeepingIdentity<T>(value: unknown, keep: (entry: unknown) => boolean): T[] {
  const list = listOf<unknown>(value);
  return (list.every(keep) ? list : list.filter(keep)) as T[];
}

const objectsOf = <T>(value: unknown): T[] => filterKeepingIdentity<T>(value, isObject);
const textsOf = (value: unknown): string[] => filterKeepingIdentity<string>(value, (entry) => typeof entry === "string");

/** The list with each entry read; the list itself when no entry changed. */
function mapKeepingIdentity<T>(list: T[], read: (entry: T) => T): T[] {
  let changed = false;
  const readList = list.map((entry) => {
    const readEntry = read(entry);
    changed ||= readEntry !== entry;
    return readEntry;
  });
  return changed ? readList : list;
}

/** A copy with the given members replaced, or the record itself when none of them differs. */
function withMembers<T extends object>(record: T, changes: Partial<T>): T {
  const changed = (Object.keys(changes) as (keyof T)[]).some((key) => changes[key] !== record[key]);
  return changed ? { ...record, ...changes } : record;
}

function readRoom(room: Room): Room {
  return withMembers(room, { items: textsOf(room.items) });
}

/** A dwelling needs a text `id` and `type`; missing room and element lists read as empty. */
function readProperty(property: Property): Property | undefined {
  if (typeof property.id !== "string" || typeof property.type !== "string") return undefined;
  return withMembers(property, { rooms: mapKeepingIdentity(objectsOf<Room>(property.rooms), readRoom) });
}

function readObservation(observation: Observation): Observation {
  return withMembers(observation, { photos: objectsOf(observation.photos) });
}

/** An inspection needs its identifying and shown texts; missing lists read as empty. */
function readInspection(inspection: Inspection): Inspection | undefined {
  if (!INSPECTION_TEXT_MEMBERS.every((member) => typeof inspection[member] === "string")) return undefined;
  const changes: Partial<Inspection> = {
    rooms: mapKeepingIdentity(objectsOf<Room>(inspection.rooms), readRoom),
    observations: mapKeepingIdentity(objectsOf<Observation>(inspection.observations), readObservation),
    signatures: isObject(inspection.signatures) ? inspection.signatures : {},
  };
  if (inspection.meterPhotos != null) {
    const meters = isObject(inspection.meterPhotos) ? inspection.meterPhotos : {};
    changes.meterPhotos = withMembers(meters, {
      ...(meters.water != null ? { water: objectsOf(meters.water) } : {}),
      ...(meters.electricity != null ? { electricity: objectsOf(meters.electricity) } : {}),
    });
  }
  return withMembers(inspection, changes);
}

/** The members of a received document that the merge reads, each list present and usable. */
export interface ReceivedDocument {
  properties: Property[];
  inspections: Inspection[];
  furnishedInventoryEnabled: boolean;
  deletedInspectionIds: string[];
  deletedPropertyIds: string[];
}

export function readReceivedDocument(data: unknown): ReceivedDocument {
  const document: Partial<StateDocument> = isObject(data) ? data : {};
  const properties = objectsOf<Property>(document.properties)
    .map(readProperty)
    .filter((property): property is Property => property !== undefined);
  const inspections = objectsOf<Inspection>(document.inspections)
    .map(readInspection)
    .filter((inspection): inspection is Inspection => inspection !== undefined);
  return {
    properties,
    inspections,
    furnishedInventoryEnabled: document.furnishedInventoryEnabled === true,
    deletedInspectionIds: textsOf(document.deletedInspectionIds),
    deletedPropertyIds: textsOf(document.deletedPropertyIds),
  };
}
