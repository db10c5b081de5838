// The records of the state document. Every record is a plain JSON object; members that this
// program does not know (written by another version of the phone application) are kept, hence
// the open index signature on each type.

/** Members that a record may carry without this program knowing them. */
export interface OpenRecord {
  [member: string]: unknown;
}

export type InspectionKind = "Entrée" | "Sortie";
export type InspectionStatus = "Brouillon" | "Terminé";
export type Condition = "Non vérifié" | "Neuf" | "Très bon" | "Bon" | "Moyen" | "Dégradé";
export type PropertyType = "Appartement" | "Maison" | "Studio" | "Autre";

export interface InventoryItem extends OpenRecord {
  id: string;
  name: string;
  quantity: number;
}

export interface Room extends OpenRecord {
  id: string;
  name: string;
  items: string[];
  inventoryItems?: InventoryItem[];
}

export interface GpsFix extends OpenRecord {
  latitude: number;
  longitude: number;
  accuracy: number;
}

export interface PlanPosition extends OpenRecord {
  x: number;
  y: number;
  roomId: string;
  page?: number;
  pageAspectRatio?: number;
  confirmed?: boolean;
  calibrationVersion?: number;
}

export interface Photo extends OpenRecord {
  id: string;
  name: string;
  dataUrl: string;
  createdAt: string;
  location?: GpsFix | null;
  planPosition?: PlanPosition | null;
}

export interface CalibrationSample extends OpenRecord {
  photoId: string;
  location: GpsFix;
  position: PlanPosition;
  aspectRatio: number;
  weight: number;
}

export interface CalibrationPage extends OpenRecord {
  page: number;
  originLatitude: number;
  originLongitude: number;
  count: number;
  weight: number;
  sumAccuracyWeighted: number;
  sumGpsX: number;
  sumGpsY: number;
  sumPlanX: number;
  sumPlanY: number;
  sumGpsSquared: number;
  sumPlanSquared: number;
  sumCovA: number;
  sumCovB: number;
  samples: CalibrationSample[];
}

export interface Property extends OpenRecord {
  id: string;
  name: string;
  address: string;
  type: PropertyType | string;
  surface: string;
  rooms: Room[];
  createdAt: string;
  furnished?: boolean;
  planDataUrl?: string;
  planPdfDataUrl?: string;
  planPages?: string[];
  planCalibration?: CalibrationPage[];
  planCalibrationVersion?: number;
}

export interface Observation extends OpenRecord {
  id: string;
  roomId: string;
  item: string;
  condition: Condition | string;
  comment: string;
  photos: Photo[];
  confirmed?: boolean | null;
}

export interface InventoryObservation extends OpenRecord {
  id: string;
  roomId: string;
  itemId: string;
  name: string;
  quantity: number;
  entryQuantity?: number;
  comment: string;
}

export interface KeyEntry extends OpenRecord {
  id: string;
  name: string;
  quantity: number;
  entryQuantity?: number;
}

export interface Signature extends OpenRecord {
  name: string;
  dataUrl: string;
}

export interface Signatures extends OpenRecord {
  owner?: Signature;
  tenant?: Signature;
}

export interface MeterPhotos extends OpenRecord {
  water?: Photo[];
  electricity?: Photo[];
}

export interface Inspection extends OpenRecord {
  id: string;
  propertyId: string;
  propertySnapshot: Property;
  kind: InspectionKind | string;
  date: string;
  tenant: string;
  tenantFirstName?: string;
  tenantLastName?: string;
  ownerFirstName: string;
  ownerLastName: string;
  waterMeter: string;
  electricityMeter: string;
  rooms: Room[];
  observations: Observation[];
  inventoryObservations?: InventoryObservation[];
  keys: KeyEntry[];
  signatures: Signatures;
  createdAt: string;
  updatedAt: string;
  status: InspectionStatus | string;
  comparedTo?: string;
  meterPhotos?: MeterPhotos;
  pdfDataUri?: string;
  pdfGeneratedAt?: string;
}

export interface StateDocument extends OpenRecord {
  properties: Property[];
  inspections: Inspection[];
  furnishedInventoryEnabled?: boolean;
  deletedInspectionIds?: string[];
  deletedPropertyIds?: string[];
  /** Desktop only: the keys of the received uploads already folded in (see foldImports). */
  foldedPacketIds?: string[];
}

/** A stored upload as `read_imports` lists it. */
export interface ImportPacket extends OpenRecord {
  data?: unknown;
  exportedAt?: unknown;
}

/** True for a JSON object (not null, not a list). */
export function isObject(value: unknown): value is OpenRecord {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The list itself, or an empty list for anything that is not a list (absent, null, wrong type). */
export function listOf<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}
