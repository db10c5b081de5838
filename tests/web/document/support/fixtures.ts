// Small record builders for the document tests: only the members a test cares about vary.

import type { Inspection, Photo, Property, StateDocument } from "../../../../web/document/records";

export function property(id: string, extra: Partial<Property> = {}): Property {
  return {
    id,
    name: `Bien ${id}`,
    address: "1 rue de la Paix",
    type: "Appartement",
    surface: "",
    rooms: [{ id: `${id}-room`, name: "Salon", items: ["Sol"] }],
    createdAt: "2026-01-01T00:00:00.000Z",
    planPages: [],
    ...extra,
  };
}

export function photo(id: string, extra: Partial<Photo> = {}): Photo {
  return { id, name: "Photo", dataUrl: "data:image/jpeg;base64,AA==", createdAt: "2026-03-05T08:07:00.000Z", ...extra };
}

/** A photo with a usable fix and a confirmed placement on page 0. */
export function placedPhoto(id: string, latitude: number, longitude: number, accuracy = 5): Photo {
  return photo(id, {
    location: { latitude, longitude, accuracy },
    planPosition: { x: 0.5, y: 0.5, roomId: "r", page: 0, pageAspectRatio: 1, confirmed: true, calibrationVersion: 3 },
  });
}

export function inspection(id: string, propertyId: string, updatedAt: string, extra: Partial<Inspection> = {}): Inspection {
  return {
    id,
    propertyId,
    propertySnapshot: property(propertyId),
    kind: "Entrée",
    date: updatedAt.slice(0, 10),
    tenant: "",
    tenantFirstName: "",
    tenantLastName: "",
    ownerFirstName: "",
    ownerLastName: "",
    waterMeter: "",
    electricityMeter: "",
    rooms: [],
    observations: [],
    keys: [],
    signatures: {},
    createdAt: updatedAt,
    updatedAt,
    status: "Brouillon",
    ...extra,
  };
}

export function documentOf(extra: Partial<StateDocument> = {}): StateDocument {
  return { properties: [], inspections: [], ...extra };
}

/** An observation holding the given photos. */
export function observationWith(id: string, photos: Photo[]) {
  return { id, roomId: "r", item: "Sol", condition: "Bon", comment: "", photos, confirmed: true };
}

/** A stored upload as `read_imports` gives it. */
export function packet(packetId: string, data: Omit<StateDocument, "packetId"> & Record<string, unknown>) {
  return { data: { ...data, packetId }, exportedAt: "2026-03-05T10:00:00.000Z" };
}
