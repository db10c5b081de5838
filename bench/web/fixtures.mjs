// Records shaped like the phone's, for the benchmarks of the document layer.

export const uuid = (kind, n) => `${kind}-${String(n).padStart(8, "0")}-0000-4000-8000-000000000000`;
export const timestamp = (n) => new Date(Date.UTC(2026, 0, 1) + n * 1000).toISOString();

export function photo(id, n, dataUrl = "data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgH") {
  return {
    id,
    name: "Photo",
    dataUrl,
    createdAt: timestamp(n),
    location: { latitude: 45 + (n % 97) * 1e-5, longitude: 5 + (n % 89) * 1e-5, accuracy: 3 + (n % 11) },
    planPosition: {
      x: (n % 100) / 100,
      y: (n % 37) / 37,
      roomId: "room",
      page: n % 2,
      pageAspectRatio: 1.414,
      confirmed: true,
      calibrationVersion: 3,
    },
  };
}

export function dwelling(d) {
  const rooms = ["Cuisine", "Salon", "Chambre", "Salle de bain", "WC"].map((name, r) => ({
    id: uuid(`room${r}`, d),
    name,
    items: ["Sol", "Murs", "Plafond", "Porte", "Fenêtre", "Équipement de chauffage"],
  }));
  return {
    id: uuid("prop", d),
    name: `Appartement ${d}`,
    address: `${d} rue de la République, Lyon`,
    type: "Appartement",
    surface: "54",
    rooms,
    createdAt: timestamp(d),
    planPages: [],
  };
}

/**
 * Inspection number `n` of `property`, with `observations` observations of one photo each;
 * `dataUrl` is every photo's, or a function giving photo number k's (k counts from n × observations).
 */
export function inspectionOf(n, property, observations, dataUrl) {
  const list = Array.from({ length: observations }, (_, o) => ({
    id: uuid(`obs${o}`, n),
    roomId: property.rooms[o % property.rooms.length].id,
    item: property.rooms[0].items[o % 6],
    condition: "Bon",
    comment: "",
    photos: [photo(uuid(`photo${o}`, n), n * observations + o, typeof dataUrl === "function" ? dataUrl(n * observations + o) : dataUrl)],
    confirmed: true,
  }));
  return {
    id: uuid("insp", n),
    propertyId: property.id,
    propertySnapshot: property,
    kind: "Entrée",
    date: timestamp(n).slice(0, 10),
    tenant: "Jean Dupont",
    tenantFirstName: "Jean",
    tenantLastName: "Dupont",
    ownerFirstName: "Marie",
    ownerLastName: "Martin",
    waterMeter: "123",
    electricityMeter: "456",
    rooms: property.rooms,
    observations: list,
    keys: [],
    signatures: {},
    createdAt: timestamp(n),
    updatedAt: timestamp(n + 1),
    status: "Terminé",
  };
}
