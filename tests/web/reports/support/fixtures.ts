// A small "Entrée" / "Sortie" pair of one dwelling, with real images, for the report tests.

import type { Inspection, Observation, Photo, Property } from "../../../../web/document/records";
import { JPEG_DATA_URL, makePngDataUrl } from "../../../../harness/fixtures.mjs";

export const JPEG = JPEG_DATA_URL;
export const NOT_AN_IMAGE = "data:image/jpeg;base64,bm90IGFuIGltYWdl";

/** A grey RGB PNG with a dark stroke, like a drawn signature. */
export const pngDataUrl = (): string => makePngDataUrl(40, 12);

export const PROPERTY_ID = "11111111-1111-4111-8111-111111111111";
export const KITCHEN = "room-kitchen";
export const BEDROOM = "room-bedroom";

export function dwelling(extra: Partial<Property> = {}): Property {
  return {
    id: PROPERTY_ID,
    name: "Appartement Gambetta",
    address: "12 rue Gambetta, 69007 Lyon",
    type: "Appartement",
    surface: "48",
    rooms: [
      { id: KITCHEN, name: "Cuisine", items: ["Sol", "Murs", "Évier"] },
      { id: BEDROOM, name: "Chambre", items: ["Sol", "Fenêtre"] },
    ],
    createdAt: "2025-01-02T09:00:00.000Z",
    planPages: [JPEG, JPEG],
    ...extra,
  };
}

export function photo(id: string, page?: number, extra: Partial<Photo> = {}): Photo {
  return {
    id,
    name: `Photo ${id}`,
    dataUrl: JPEG,
    createdAt: "2025-01-15T09:30:00.000Z",
    ...(page === undefined
      ? {}
      : { planPosition: { x: 0.25, y: 0.5, roomId: KITCHEN, page, pageAspectRatio: 1.4, confirmed: true, calibrationVersion: 3 } }),
    ...extra,
  };
}

export function observation(id: string, roomId: string, item: string, condition: string, extra: Partial<Observation> = {}): Observation {
  return { id, roomId, item, condition, comment: "", photos: [], confirmed: true, ...extra };
}

export function entryInspection(extra: Partial<Inspection> = {}): Inspection {
  return {
    id: "aaaaaaaa-0000-4000-8000-000000000001",
    propertyId: PROPERTY_ID,
    propertySnapshot: dwelling(),
    kind: "Entrée",
    date: "2025-01-15",
    tenant: "Camille Martin",
    ownerFirstName: "Alex",
    ownerLastName: "Durand",
    waterMeter: "01234",
    electricityMeter: "56789",
    rooms: dwelling().rooms,
    observations: [
      observation("e1", KITCHEN, "Sol", "Bon"),
      observation("e2", KITCHEN, "Murs", "Très bon"),
      observation("e3", KITCHEN, "Évier", "Neuf"),
      observation("e4", BEDROOM, "Sol", "Bon"),
      observation("e5", BEDROOM, "Fenêtre", "Bon"),
    ],
    inventoryObservations: [{ id: "i1", roomId: KITCHEN, itemId: "plates", name: "Assiette plate", quantity: 6, comment: "" }],
    keys: [{ id: "k1", name: "Clé de porte d’entrée", quantity: 2 }],
    signatures: { owner: { name: "Alex Durand", dataUrl: pngDataUrl() }, tenant: { name: "Camille Martin", dataUrl: pngDataUrl() } },
    createdAt: "2025-01-15T09:00:00.000Z",
    updatedAt: "2025-01-15T10:00:00.000Z",
    status: "Terminé",
    ...extra,
  };
}

/**
 * The exit of the same dwelling: Cuisine/Sol unchanged, Cuisine/Murs changed (with a comment),
 * Cuisine/Évier "Non vérifié", Chambre/Sol changed but unconfirmed, Chambre/Placard without an
 * entry match. Placed photos: two on observations (the second on plan page 2), one water meter.
 */
export function exitInspection(extra: Partial<Inspection> = {}): Inspection {
  return {
    ...entryInspection(),
    id: "bbbbbbbb-0000-4000-8000-000000000002",
    kind: "Sortie",
    date: "2025-07-01",
    comparedTo: "aaaaaaaa-0000-4000-8000-000000000001",
    observations: [
      observation("x1", KITCHEN, "Sol", "Bon", { photos: [photo("p1", 0)] }),
      observation("x2", KITCHEN, "Murs", "Dégradé", { comment: "Trous de chevilles", photos: [photo("p2")] }),
      observation("x3", KITCHEN, "Évier", "Non vérifié"),
      observation("x4", BEDROOM, "Sol", "Moyen", { confirmed: false, photos: [photo("p3", 1)] }),
      observation("x5", BEDROOM, "Placard", "Bon"),
    ],
    meterPhotos: { water: [photo("m1", 0)], electricity: [photo("m2")] },
    inventoryObservations: [
      { id: "i1", roomId: KITCHEN, itemId: "plates", name: "Assiette plate", quantity: 5, entryQuantity: 6, comment: "Une ébréchée" },
      { id: "i2", roomId: KITCHEN, itemId: "cups", name: "Tasse", quantity: 4, entryQuantity: 4, comment: "" },
    ],
    keys: [
      { id: "k1", name: "Clé de porte d’entrée", quantity: 1, entryQuantity: 2 },
      { id: "k2", name: "Badge", quantity: 3, entryQuantity: 2 },
      { id: "k3", name: "Clé de boîte aux lettres", quantity: 1, entryQuantity: 1 },
    ],
    updatedAt: "2025-07-01T10:00:00.000Z",
    ...extra,
  };
}
