// Small readers of received records: photo captions, the confirmed test, name splitting, the
// photos of an inspection, and the lookups that the screens and the report share.

import { isObject, listOf } from "./records";
import type { Inspection, InventoryObservation, Observation, Photo, Property, StateDocument } from "./records";

const twoDigits = (value: number): string => String(value).padStart(2, "0");

/** "dd/MM/yyyy HH:mm" in the local time zone. */
function localDateTime(isoTimestamp: string): string {
  const at = new Date(isoTimestamp);
  return (
    `${twoDigits(at.getDate())}/${twoDigits(at.getMonth() + 1)}/${at.getFullYear()} ` +
    `${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}`
  );
}

/**
 * `value` with exactly `digits` decimals, rounded to the nearest with halves away from zero.
 * The halfway test works on the number's shortest decimal text (48.000005 is a half), not on
 * its binary value.
 */
function formatFixedHalfAwayFromZero(value: number, digits: number): string {
  if (!Number.isFinite(value)) return String(value);
  const magnitude = Math.abs(value);
  const decimalText = String(magnitude);
  const shifted = decimalText.includes("e") ? magnitude * 10 ** digits : Number(`${decimalText}e${digits}`);
  const scaled = Math.round(shifted);
  const whole = Math.floor(scaled / 10 ** digits);
  const fraction = String(scaled - whole * 10 ** digits).padStart(digits, "0");
  const sign = value < 0 && scaled !== 0 ? "-" : "";
  return digits > 0 ? `${sign}${whole}.${fraction}` : `${sign}${whole}`;
}

/** The caption of a photo: when it was taken (local time) and where, when a fix came. */
export function photoCaption(photo: Pick<Photo, "createdAt" | "location">): string {
  const taken = `Prise le ${localDateTime(photo.createdAt)}`;
  const fix = photo.location;
  if (!isObject(fix)) return `${taken} · Géolocalisation indisponible`;
  const latitude = formatFixedHalfAwayFromZero(fix.latitude, 5);
  const longitude = formatFixedHalfAwayFromZero(fix.longitude, 5);
  return `${taken} · GPS ${latitude}, ${longitude} (précision ±${Math.round(fix.accuracy)} m)`;
}

/** An explicit `confirmed` decides; without one, any condition but "Non vérifié" counts. */
export function isObservationConfirmed(observation: Pick<Observation, "confirmed" | "condition">): boolean {
  if (typeof observation.confirmed === "boolean") return observation.confirmed;
  return observation.condition !== "Non vérifié";
}

/** Splits a full name at white space into the first word and the rest (joined by single blanks). */
export function splitFullName(fullName?: string | null): [first: string, rest: string] {
  const trimmed = typeof fullName === "string" ? fullName.trim() : "";
  if (trimmed === "") return ["", ""];
  const [first, ...rest] = trimmed.split(/\s+/);
  return [first, rest.join(" ")];
}

/** Every photo of an inspection: observations in order, then water-meter and electricity-meter photos. */
export function inspectionPhotos(inspection: Pick<Inspection, "observations" | "meterPhotos">): Photo[] {
  const photos: Photo[] = [];
  for (const observation of listOf<Observation>(inspection.observations)) {
    if (isObject(observation)) photos.push(...listOf<Photo>(observation.photos));
  }
  const meters = isObject(inspection.meterPhotos) ? inspection.meterPhotos : {};
  photos.push(...listOf<Photo>(meters.water), ...listOf<Photo>(meters.electricity));
  return photos;
}

/** The dwelling of an inspection: the current one with its `propertyId`, else its snapshot; none without either. */
export function inspectionDwelling(
  propertiesById: ReadonlyMap<string, Property>,
  inspection: Pick<Inspection, "propertyId" | "propertySnapshot">,
): Property | undefined {
  return propertiesById.get(inspection.propertyId) ?? (isObject(inspection.propertySnapshot) ? inspection.propertySnapshot : undefined);
}

/** The plan pages of a dwelling: `planPages` when non-empty, else its `planDataUrl`, else none. */
export function planPages(property: Pick<Property, "planPages" | "planDataUrl">): string[] {
  const pages = listOf<string>(property.planPages);
  if (pages.length > 0) return pages;
  return property.planDataUrl ? [property.planDataUrl] : [];
}

/** The compared entry of a "Sortie": the inspection named by its `comparedTo`, when still present. */
export function comparedEntry(document: Pick<StateDocument, "inspections">, inspection: Inspection): Inspection | undefined {
  if (inspection.kind !== "Sortie" || inspection.comparedTo == null) return undefined;
  return document.inspections.find((candidate) => candidate.id === inspection.comparedTo);
}

/** The entry's observation paired with an exit observation: the first with the same room and element. */
export function pairedObservation(entry: Inspection, observation: Pick<Observation, "roomId" | "item">): Observation | undefined {
  return listOf<Observation>(entry.observations).find(
    (candidate) => candidate.roomId === observation.roomId && candidate.item === observation.item,
  );
}

/** The entry's inventory line paired with an exit line: the same room and object. */
export function pairedInventoryLine(
  entry: Inspection,
  line: Pick<InventoryObservation, "roomId" | "itemId">,
): InventoryObservation | undefined {
  return listOf<InventoryObservation>(entry.inventoryObservations).find(
    (candidate) => candidate.roomId === line.roomId && candidate.itemId === line.itemId,
  );
}

/** The tenant's first and last names; an absent part is read from the full name. */
export function tenantNames(inspection: Pick<Inspection, "tenant" | "tenantFirstName" | "tenantLastName">): [string, string] {
  const [first, rest] = splitFullName(inspection.tenant);
  return [inspection.tenantFirstName ?? first, inspection.tenantLastName ?? rest];
}

/** The landlord's full name: first and last names joined by one blank, an empty part left out. */
export function ownerFullName(inspection: Pick<Inspection, "ownerFirstName" | "ownerLastName">): string {
  return [inspection.ownerFirstName, inspection.ownerLastName].filter((part) => part).join(" ");
}
