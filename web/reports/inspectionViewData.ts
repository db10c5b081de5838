// What the report screen derives from the open inspection and the current document, each time it
// is drawn. The dot numbering of placed photos (`planPhotos`) is shared with the PDF report.

import {
  comparedEntry as findComparedEntry,
  isObject,
  isObservationConfirmed,
  listOf,
  pairedObservation,
} from "../document";
import type { Inspection, InventoryObservation, KeyEntry, Observation, Photo, Property, Room, StateDocument } from "../document";

/** A photo placed on the plan, with the label the report screen's legend gives it. */
export interface PlanPhotoEntry {
  photo: Photo;
  label: string;
}

export interface InspectionViewData {
  reportProperty: Property | undefined;
  comparedEntry: Inspection | undefined;
  planPhotos: PlanPhotoEntry[];
  changedObservations: Observation[];
  unchangedCount: number;
  inventoryDifferences: InventoryObservation[];
  keyDifferences: KeyEntry[];
  photoCount: number;
  pdfReady: boolean;
}

/** The meter photos of one meter ("water" or "electricity"); none when absent. */
export function meterPhotoList(inspection: Inspection, meter: "water" | "electricity"): Photo[] {
  const meters = isObject(inspection.meterPhotos) ? inspection.meterPhotos : {};
  return listOf<Photo>(meters[meter]);
}

const isPlaced = (photo: Photo): boolean => isObject(photo.planPosition);

/**
 * Placed photos in dot order: observation photos in observation order, then the water-meter
 * photos, then the electricity-meter ones. `observationLabel` names an observation photo.
 */
export function placedPhotos(
  inspection: Inspection,
  observationLabel: (observation: Observation, room: Room | undefined) => string,
  meterLabels: { water: string; electricity: string },
): PlanPhotoEntry[] {
  const rooms = listOf<Room>(inspection.rooms);
  const entries: PlanPhotoEntry[] = [];
  for (const observation of listOf<Observation>(inspection.observations)) {
    const room = rooms.find((candidate) => candidate.id === observation.roomId);
    for (const photo of listOf<Photo>(observation.photos)) {
      if (isPlaced(photo)) entries.push({ photo, label: observationLabel(observation, room) });
    }
  }
  for (const meter of ["water", "electricity"] as const) {
    for (const photo of meterPhotoList(inspection, meter)) {
      if (isPlaced(photo)) entries.push({ photo, label: meterLabels[meter] });
    }
  }
  return entries;
}

/** A photo's dot number (1-based position in the list of placed photos), or none when not placed. */
export function dotNumber(entries: readonly PlanPhotoEntry[], photo: Photo): number | undefined {
  const index = entries.findIndex((entry) => entry.photo.id === photo.id);
  return index < 0 ? undefined : index + 1;
}

/** The plan page a placed photo sits on (an absent page is the first). */
export function planPageOf(photo: Photo): number {
  const page = photo.planPosition?.page;
  return typeof page === "number" ? page : 0;
}

/** Both signatures present on a finished inspection: the only case in which a PDF is made. */
export function isPdfReady(inspection: Inspection): boolean {
  const signatures = isObject(inspection.signatures) ? inspection.signatures : {};
  return inspection.status === "Terminé" && isObject(signatures.owner) && isObject(signatures.tenant);
}

/**
 * An observation's comparison with its entry: "changed", "unchanged", or none when it counts as
 * neither (no matching entry observation, still "Non vérifié", or, with `confirmedOnly`, not
 * confirmed).
 */
export function comparisonOf(
  entry: Inspection | undefined,
  observation: Observation,
  { confirmedOnly = true }: { confirmedOnly?: boolean } = {},
): "changed" | "unchanged" | undefined {
  if (!entry) return undefined;
  const match = pairedObservation(entry, observation);
  if (!match || observation.condition === "Non vérifié") return undefined;
  if (confirmedOnly && !isObservationConfirmed(observation)) return undefined;
  return observation.condition === match.condition ? "unchanged" : "changed";
}

/** Lines whose own entry quantity is present and differs from the quantity. */
function quantityDifferences<T extends { quantity: number; entryQuantity?: number }>(lines: T[]): T[] {
  return lines.filter((line) => line.entryQuantity != null && line.entryQuantity !== line.quantity);
}

/** "2 manquant(s)", "1 en plus" or "identique" for a quantity against its entry quantity. */
export function quantityComparison(quantity: number, entryQuantity: number): string {
  if (quantity < entryQuantity) return `${entryQuantity - quantity} manquant(s)`;
  if (quantity > entryQuantity) return `${quantity - entryQuantity} en plus`;
  return "identique";
}

/** The dwelling of the report: the document's with the inspection's `propertyId`, else its snapshot. */
export function reportPropertyOf(
  inspection: Inspection,
  properties: ReadonlyMap<string, Property> | readonly Property[],
): Property | undefined {
  const live =
    properties instanceof Map
      ? properties.get(inspection.propertyId)
      : (properties as readonly Property[]).find((property) => property.id === inspection.propertyId);
  return live ?? (isObject(inspection.propertySnapshot) ? inspection.propertySnapshot : undefined);
}

/** `propertiesById` spares a search of the document's dwellings when the caller has the map. */
export function inspectionViewData(
  inspection: Inspection,
  document: Pick<StateDocument, "properties" | "inspections">,
  propertiesById?: ReadonlyMap<string, Property>,
): InspectionViewData {
  const reportProperty = reportPropertyOf(inspection, propertiesById ?? document.properties);
  const entry = findComparedEntry(document, inspection);
  const observations = listOf<Observation>(inspection.observations);
  const comparisons = observations.map((observation) => comparisonOf(entry, observation));
  const isExit = inspection.kind === "Sortie";
  return {
    reportProperty,
    comparedEntry: entry,
    planPhotos: placedPhotos(
      inspection,
      (observation, room) => `${observation.item} · ${room?.name ?? ""}`,
      { water: "Compteur eau", electricity: "Compteur électricité" },
    ),
    changedObservations: observations.filter((_, index) => comparisons[index] === "changed"),
    unchangedCount: comparisons.filter((comparison) => comparison === "unchanged").length,
    inventoryDifferences: isExit ? quantityDifferences(listOf<InventoryObservation>(inspection.inventoryObservations)) : [],
    keyDifferences: isExit ? quantityDifferences(listOf<KeyEntry>(inspection.keys)) : [],
    photoCount: observations.reduce((count, observation) => count + listOf<Photo>(observation.photos).length, 0),
    pdfReady: isPdfReady(inspection),
  };
}
