// Combining the desktop's document with the documents of received uploads.
//
// Which copy of a dwelling wins: a dwelling carries no modification time, and every stored
// upload is folded again at every load. So `foldImports` keeps, in the desktop's document, the
// keys of the uploads already folded (`foldedPacketIds`) and merges each upload only once. When
// an upload is merged for the first time, its copy of a dwelling replaces the desktop's: that is
// the phone's latest word on it. An upload already folded is passed over, so a dwelling edited on
// the desktop afterwards keeps the edit, and a furnished switch turned off afterwards stays off.

import { CALIBRATION_VERSION, rebuildCalibration } from "./calibration";
import { inspectionPhotos } from "./readers";
import { readReceivedDocument } from "./received";
import { isObject, listOf } from "./records";
import type { ImportPacket, Inspection, Photo, Property, StateDocument } from "./records";

/** The locale collation that orders inspections; for the UTC timestamps written here it is time order. */
const collator = new Intl.Collator();

/** Ids in order of first appearance, each once. */
function unionOfIds(first: readonly string[], second: readonly string[]): string[] {
  return [...new Set([...first, ...second])];
}

const textList = (value: unknown): string[] => listOf<unknown>(value).filter((id): id is string => typeof id === "string");

/** Every dwelling's photos, in the order of `inspections`, keyed by dwelling id. */
function photosByProperty(inspections: readonly Inspection[]): Map<string, Photo[]> {
  const byProperty = new Map<string, Photo[]>();
  for (const inspection of inspections) {
    let photos = byProperty.get(inspection.propertyId);
    if (!photos) byProperty.set(inspection.propertyId, (photos = []));
    for (const photo of inspectionPhotos(inspection)) photos.push(photo);
  }
  return byProperty;
}

/** Every dwelling replaced by a copy whose calibration is rebuilt from its inspections' photos. */
function withRebuiltCalibrations(document: StateDocument): StateDocument {
  const photos = photosByProperty(document.inspections);
  const properties = document.properties.map((property) => ({
    ...property,
    planCalibration: rebuildCalibration(photos.get(property.id) ?? []),
    planCalibrationVersion: CALIBRATION_VERSION,
  }));
  return { ...document, properties };
}

/**
 * The merge without the calibration rebuild: dwellings by id (the incoming copy wins),
 * inspections by id (the greater `updatedAt` wins), tombstones united and applied,
 * inspections sorted newest first.
 */
function combineStates(base: StateDocument, incoming: unknown): StateDocument {
  const received = readReceivedDocument(incoming);

  const properties = new Map<string, Property>();
  for (const property of base.properties) properties.set(property.id, property);
  const inspections = new Map<string, Inspection>();
  for (const inspection of base.inspections) inspections.set(inspection.id, inspection);

  const deletedInspectionIds = unionOfIds(textList(base.deletedInspectionIds), received.deletedInspectionIds);
  const deletedPropertyIds = unionOfIds(textList(base.deletedPropertyIds), received.deletedPropertyIds);

  for (const property of received.properties) properties.set(property.id, property);
  for (const inspection of received.inspections) {
    const held = inspections.get(inspection.id);
    if (!held || inspection.updatedAt > held.updatedAt) inspections.set(inspection.id, inspection);
  }

  for (const id of deletedInspectionIds) inspections.delete(id);
  for (const id of deletedPropertyIds) properties.delete(id);

  // On when either side is on; otherwise the desktop's own value, false or absent.
  const furnished =
    base.furnishedInventoryEnabled === true || received.furnishedInventoryEnabled ? true : base.furnishedInventoryEnabled;
  const combined: StateDocument = {
    properties: [...properties.values()],
    inspections: [...inspections.values()].sort((a, b) => collator.compare(b.updatedAt, a.updatedAt)),
    ...(typeof furnished === "boolean" ? { furnishedInventoryEnabled: furnished } : {}),
    deletedInspectionIds,
    deletedPropertyIds,
  };
  if (base.foldedPacketIds !== undefined) combined.foldedPacketIds = textList(base.foldedPacketIds);
  return combined;
}

/**
 * Merges a received document into the desktop's and rebuilds every dwelling's calibration
 * from the photos of its inspections. Neither input is changed.
 */
export function mergeStates(base: StateDocument, incoming: unknown): StateDocument {
  return withRebuiltCalibrations(combineStates(base, incoming));
}

/**
 * The key that names an upload in `foldedPacketIds`: the `packetId` of its document (fresh for
 * every upload), or, for an upload without one, its `exportedAt`. None when it has neither.
 */
function packetKey(packet: ImportPacket): string | undefined {
  const packetId = isObject(packet.data) ? packet.data.packetId : undefined;
  if (typeof packetId === "string" && packetId !== "") return packetId;
  if (typeof packet.exportedAt === "string" && packet.exportedAt !== "") return `exportedAt:${packet.exportedAt}`;
  return undefined;
}

/**
 * Merges, in list order, the `data` of every packet not folded before (packets without `data`
 * are skipped) and records their keys. Gives the document itself when nothing is merged.
 */
export function foldImports(document: StateDocument, packets: readonly unknown[]): StateDocument {
  const folded = textList(document.foldedPacketIds);
  const foldedKeys = new Set(folded);
  let result = document;
  for (const packet of packets) {
    if (!isObject(packet) || !packet.data) continue;
    const key = packetKey(packet);
    if (key !== undefined && foldedKeys.has(key)) continue;
    // Each merge's calibrations would be replaced by the next merge's, so they are rebuilt once, below.
    result = combineStates(result, packet.data);
    if (key !== undefined) {
      foldedKeys.add(key);
      folded.push(key);
    }
  }
  if (result === document) return document;
  return { ...withRebuiltCalibrations(result), foldedPacketIds: folded };
}
