// What a report shows, derived from an inspection, its dwelling and, for a "Sortie", the entry it
// is compared with: every text and number of the report screen and of the PDF report, which only
// lay it out. Where the screen and the PDF differ, the model holds both forms, named by what
// differs. `inspectionViewData` adds the lookups in the current document that the report screen
// and the PDF button start from.

import {
  comparedEntry as findComparedEntry,
  conditionTone,
  formatCalendarDate,
  inspectionDwelling,
  isObject,
  isObservationConfirmed,
  listOf,
  ownerFullName,
  pairedObservation,
  photoCaption,
  planPages,
} from "../document";
import type {
  Inspection,
  InventoryObservation,
  KeyEntry,
  Observation,
  Photo,
  Property,
  Room,
  Signature,
  StateDocument,
} from "../document";

/** A photo placed on the plan, with the label the report screen's legend gives it. */
export interface PlanPhotoEntry {
  photo: Photo;
  label: string;
}

/** A photo placed on the plan; its dot number is its position among the placed photos, plus one. */
export interface PlanDot {
  photo: Photo;
  /** The screen's legend names the element first ("Sol · Cuisine"; nothing after the dot without a room). */
  screenLabel: string;
  /** The PDF's legend names the room first ("Cuisine · Sol"; "Pièce" without a room). */
  pdfLabel: string;
}

/** The mark and colour of a condition: its tone class, the screen icon's character, the PDF's grade colour. */
export interface GradeLook {
  tone: string;
  mark: string;
  colour: string;
}

export interface ReportPhoto {
  photo: Photo;
  caption: string;
  /** Its dot number, once placed on the plan. */
  dot: number | undefined;
  /** Where its dot sits, as the PDF names it after an observation photo: "Compteurs", the room, else "emplacement indiqué". */
  place: string;
}

export interface ReportObservation {
  observation: Observation;
  item: string;
  condition: string;
  grade: GradeLook;
  /** For a "Sortie": the entry's observation of the same room and element, when the entry is known. */
  entryObservation: Observation | undefined;
  comment: string;
  photos: ReportPhoto[];
}

/** A key or inventory line with, when compared, its entry quantity and the difference. */
export interface ReportQuantityLine {
  line: KeyEntry | InventoryObservation;
  /** Keys compare whenever they carry an entry quantity, inventory lines only in a "Sortie". */
  comparison: { entryQuantity: number; differs: boolean; text: string } | undefined;
  /** Below its stored entry quantity, whatever the kind: the PDF's shortfall colour. */
  shortfall: boolean;
  /** An inventory line's comment; keys have none. */
  comment: string;
}

export interface ReportRoom {
  room: Room;
  name: string;
  observations: ReportObservation[];
  inventory: ReportQuantityLine[];
}

/** A changed element of the comparison, as "Cuisine — Murs : Très bon → Dégradé · comment". */
export interface ChangedElement {
  observation: Observation;
  text: string;
}

export interface ComparisonSummary {
  counts: string;
  changed: ChangedElement[];
}

export interface ReportModel {
  isExit: boolean;
  title: string;
  dwellingName: string;
  dwellingAddress: string;
  owner: string;
  tenant: string;
  /** The inspection's date, as the PDF writes it in its header and above the signatures. */
  date: string;
  /** The screen also shows drafts, whose date is still to come: their date cell waits for the signatures. */
  dateOrAwaitingSignatures: string;
  surface: string;
  meterReadings: { water: string; electricity: string };
  planPages: string[];
  dots: PlanDot[];
  /** The screen's summary: every "Sortie" has one (counts 0 without its entry); confirmed grades only, then the quantity differences and the photos added. */
  confirmedGradesSummary: ComparisonSummary | undefined;
  /** The PDF's summary: only a "Sortie" with its entry has one; every grade as recorded, confirmed or not. */
  recordedGradesSummary: ComparisonSummary | undefined;
  rooms: ReportRoom[];
  keys: ReportQuantityLine[];
  hasInventory: boolean;
  meterPhotos: { key: "water" | "electricity"; title: string; photos: ReportPhoto[] }[];
  signatures: { owner: Signature | undefined; tenant: Signature | undefined };
}

/** The values of the report screen, read in the current document each time it is drawn. */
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

const METERS = [
  { key: "water", title: "Compteur d’eau", dotLabel: "Compteur eau" },
  { key: "electricity", title: "Compteur d’électricité", dotLabel: "Compteur électricité" },
] as const;

/** By tone: the screen icon's character and the PDF's grade colour. */
const TONE_LOOKS: Readonly<Record<string, Omit<GradeLook, "tone">>> = {
  new: { mark: "✓", colour: "#27935b" },
  "very-good": { mark: "✓", colour: "#27935b" },
  good: { mark: "·", colour: "#82a83c" },
  medium: { mark: "!", colour: "#e99529" },
  degraded: { mark: "!", colour: "#cf493e" },
  unchecked: { mark: "·", colour: "#89958d" },
};

export function gradeLook(condition: string): GradeLook {
  const tone = conditionTone(condition);
  return { tone, ...TONE_LOOKS[tone] };
}

/** "2 manquant(s)", "1 en plus" or "identique" for a quantity against its entry quantity. */
function quantityComparison(quantity: number, entryQuantity: number): string {
  if (quantity < entryQuantity) return `${entryQuantity - quantity} manquant(s)`;
  if (quantity > entryQuantity) return `${quantity - entryQuantity} en plus`;
  return "identique";
}

/** Both signatures present on a finished inspection: the only case in which a PDF is made. */
function isPdfReady(inspection: Inspection): boolean {
  const signatures = isObject(inspection.signatures) ? inspection.signatures : {};
  return inspection.status === "Terminé" && isObject(signatures.owner) && isObject(signatures.tenant);
}

/** The plan page a placed photo sits on (an absent page is the first). */
function planPageOf(photo: Photo): number {
  const page = photo.planPosition?.page;
  return typeof page === "number" ? page : 0;
}

/** The placed photos that sit on one plan page, each with its dot number (its position in `placed`, plus one). */
export function dotsOnPage<T extends { photo: Photo }>(placed: readonly T[], page: number): (T & { dot: number })[] {
  return placed.map((entry, index) => ({ ...entry, dot: index + 1 })).filter((entry) => planPageOf(entry.photo) === page);
}

const isPlaced = (photo: Photo): boolean => isObject(photo.planPosition);
const orDash = (value: unknown): string => (value == null || value === "" ? "—" : String(value));

function meterPhotoList(inspection: Inspection, meter: "water" | "electricity"): Photo[] {
  const meters = isObject(inspection.meterPhotos) ? inspection.meterPhotos : {};
  return listOf<Photo>(meters[meter]);
}

const roomOf = (rooms: readonly Room[], roomId: unknown): Room | undefined => rooms.find((room) => room.id === roomId);

/** Placed photos in dot order: observation photos in observation order, then water-meter, then electricity-meter photos. */
function planDots(inspection: Inspection, rooms: readonly Room[]): PlanDot[] {
  const dots: PlanDot[] = [];
  const add = (photo: Photo, screenLabel: string, pdfLabel: string) => {
    if (isPlaced(photo)) dots.push({ photo, screenLabel, pdfLabel });
  };
  for (const observation of listOf<Observation>(inspection.observations)) {
    const room = roomOf(rooms, observation.roomId);
    for (const photo of listOf<Photo>(observation.photos)) {
      add(photo, `${observation.item} · ${room?.name ?? ""}`, `${room ? room.name : "Pièce"} · ${observation.item}`);
    }
  }
  for (const meter of METERS) {
    for (const photo of meterPhotoList(inspection, meter.key)) add(photo, meter.dotLabel, meter.dotLabel);
  }
  return dots;
}

/**
 * An observation's comparison with its entry: "changed", "unchanged", or none when it counts as
 * neither (no matching entry observation, still "Non vérifié", or, with `confirmedOnly`, not
 * confirmed).
 */
function comparisonOf(entry: Inspection | undefined, observation: Observation, confirmedOnly: boolean): "changed" | "unchanged" | undefined {
  if (!entry) return undefined;
  const match = pairedObservation(entry, observation);
  if (!match || observation.condition === "Non vérifié") return undefined;
  if (confirmedOnly && !isObservationConfirmed(observation)) return undefined;
  return observation.condition === match.condition ? "unchanged" : "changed";
}

function gradeComparison(inspection: Inspection, entry: Inspection | undefined, confirmedOnly: boolean) {
  const observations = listOf<Observation>(inspection.observations);
  const comparisons = observations.map((observation) => comparisonOf(entry, observation, confirmedOnly));
  return {
    changed: observations.filter((_, index) => comparisons[index] === "changed"),
    unchangedCount: comparisons.filter((comparison) => comparison === "unchanged").length,
  };
}

/** Lines whose own entry quantity is present and differs from the quantity. */
function quantityDifferences<T extends { quantity: number; entryQuantity?: number }>(lines: T[]): T[] {
  return lines.filter((line) => line.entryQuantity != null && line.entryQuantity !== line.quantity);
}

function photoCount(inspection: Inspection): number {
  return listOf<Observation>(inspection.observations).reduce((count, observation) => count + listOf<Photo>(observation.photos).length, 0);
}

/** `propertiesById` spares a search of the document's dwellings when the caller has the map. */
export function inspectionViewData(
  inspection: Inspection,
  document: Pick<StateDocument, "properties" | "inspections">,
  propertiesById?: ReadonlyMap<string, Property>,
): InspectionViewData {
  const byId = propertiesById ?? new Map(document.properties.map((property) => [property.id, property] as const));
  const entry = findComparedEntry(document, inspection);
  const { changed, unchangedCount } = gradeComparison(inspection, entry, true);
  const isExit = inspection.kind === "Sortie";
  return {
    reportProperty: inspectionDwelling(byId, inspection),
    comparedEntry: entry,
    planPhotos: planDots(inspection, listOf<Room>(inspection.rooms)).map(({ photo, screenLabel }) => ({ photo, label: screenLabel })),
    changedObservations: changed,
    unchangedCount,
    inventoryDifferences: isExit ? quantityDifferences(listOf<InventoryObservation>(inspection.inventoryObservations)) : [],
    keyDifferences: isExit ? quantityDifferences(listOf<KeyEntry>(inspection.keys)) : [],
    photoCount: photoCount(inspection),
    pdfReady: isPdfReady(inspection),
  };
}

function comparisonSummary(
  inspection: Inspection,
  entry: Inspection | undefined,
  rooms: readonly Room[],
  confirmedOnly: boolean,
  counts: (changedCount: number, unchangedCount: number) => string,
): ComparisonSummary {
  const { changed, unchangedCount } = gradeComparison(inspection, entry, confirmedOnly);
  return {
    counts: counts(changed.length, unchangedCount),
    changed: changed.map((observation) => {
      const roomName = roomOf(rooms, observation.roomId)?.name ?? "";
      const entryCondition = entry ? pairedObservation(entry, observation)?.condition : "";
      const comment = observation.comment ? ` · ${observation.comment}` : "";
      return { observation, text: `${roomName} — ${observation.item} : ${entryCondition} → ${observation.condition}${comment}` };
    }),
  };
}

function quantityLine(line: KeyEntry | InventoryObservation, compared: boolean, comment = ""): ReportQuantityLine {
  const entryQuantity = line.entryQuantity;
  return {
    line,
    comment,
    comparison:
      compared && entryQuantity != null
        ? { entryQuantity, differs: entryQuantity !== line.quantity, text: quantityComparison(line.quantity, entryQuantity) }
        : undefined,
    shortfall: entryQuantity != null && line.quantity < entryQuantity,
  };
}

/** The report of `inspection` on `property`; `entry` is the "Entrée" a "Sortie" is compared with. */
export function reportModel(inspection: Inspection, property: Property, entry: Inspection | undefined): ReportModel {
  const isExit = inspection.kind === "Sortie";
  const rooms = listOf<Room>(inspection.rooms);
  const observations = listOf<Observation>(inspection.observations);
  const inventory = listOf<InventoryObservation>(inspection.inventoryObservations);
  const dots = planDots(inspection, rooms);
  const dotOf = (photo: Photo) => {
    if (!isPlaced(photo)) return undefined;
    const index = dots.findIndex((dot) => dot.photo.id === photo.id);
    return index < 0 ? undefined : index + 1;
  };
  const reportPhoto = (photo: Photo): ReportPhoto => {
    const roomId = photo.planPosition?.roomId;
    const place = roomId === "compteurs" ? "Compteurs" : roomOf(rooms, roomId)?.name ?? "emplacement indiqué";
    return { photo, caption: photoCaption(photo), dot: dotOf(photo), place };
  };
  const reportObservation = (observation: Observation): ReportObservation => {
    const condition = String(observation.condition ?? "");
    return {
      observation,
      item: String(observation.item ?? ""),
      condition,
      grade: gradeLook(condition),
      entryObservation: isExit && entry ? pairedObservation(entry, observation) : undefined,
      comment: observation.comment ? String(observation.comment) : "",
      photos: listOf<Photo>(observation.photos).map(reportPhoto),
    };
  };
  const inventoryDifferences = isExit ? quantityDifferences(inventory) : [];
  const keyDifferences = isExit ? quantityDifferences(listOf<KeyEntry>(inspection.keys)) : [];
  const signatures = isObject(inspection.signatures) ? inspection.signatures : {};
  const date = formatCalendarDate(String(inspection.date ?? ""));

  return {
    isExit,
    title: `État des lieux ${inspection.kind === "Entrée" ? "d’entrée" : "de sortie"}`,
    dwellingName: String(property.name ?? ""),
    dwellingAddress: String(property.address ?? ""),
    owner: ownerFullName(inspection) || "À compléter",
    tenant: String(inspection.tenant || "À compléter"),
    date,
    dateOrAwaitingSignatures: inspection.status === "Terminé" ? date : "À la signature des deux parties",
    surface: property.surface ? `${property.surface} m²` : "—",
    meterReadings: { water: orDash(inspection.waterMeter), electricity: orDash(inspection.electricityMeter) },
    planPages: planPages(property),
    dots,
    confirmedGradesSummary: isExit
      ? comparisonSummary(inspection, entry, rooms, true, (changed, unchanged) =>
          `${unchanged} éléments inchangés · ${changed} modifiés · ` +
          `${inventoryDifferences.length} écarts inventaire · ${keyDifferences.length} écarts de clés · ` +
          `${photoCount(inspection)} photos ajoutées`)
      : undefined,
    recordedGradesSummary:
      isExit && entry
        ? comparisonSummary(inspection, entry, rooms, false, (changed, unchanged) => `${unchanged} éléments inchangés · ${changed} éléments modifiés`)
        : undefined,
    rooms: rooms.map((room) => ({
      room,
      name: String(room.name ?? ""),
      observations: observations.filter((observation) => observation.roomId === room.id).map(reportObservation),
      inventory: inventory.filter((line) => line.roomId === room.id).map((line) => quantityLine(line, isExit, line.comment ? String(line.comment) : "")),
    })),
    keys: listOf<KeyEntry>(inspection.keys).map((key) => quantityLine(key, true)),
    hasInventory: inventory.length > 0,
    meterPhotos: METERS.map(({ key, title }) => ({ key, title, photos: meterPhotoList(inspection, key).map(reportPhoto) })).filter(
      (meter) => meter.photos.length > 0,
    ),
    signatures: { owner: signatures.owner, tenant: signatures.tenant },
  };
}
