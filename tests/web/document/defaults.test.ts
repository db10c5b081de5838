import { describe, expect, it } from "vitest";
import { EMPTY_STATE, initialInventoryObservations, initialKeys, newId, todayIsoDate } from "../../../web/document";
import type { InventoryObservation, KeyEntry } from "../../../web/document";
import { inspection, property } from "./support/fixtures";

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const DEFAULT_KEYS = ["Clé de porte d’entrée", "Clé de boîte aux lettres", "Badge / clé d’immeuble", "Clé / télécommande de parking"];

/** Checks that every line has a fresh id and gives the lines without it, for comparison. */
function withoutIds<T extends { id: string }>(lines: T[]): Omit<T, "id">[] {
  lines.forEach((line) => expect(line.id).toMatch(UUID_V4));
  return lines.map(({ id: _id, ...rest }) => rest);
}

describe("ids and dates", () => {
  it("makes distinct canonical v4 UUIDs and the UTC day", () => {
    const ids = new Set(Array.from({ length: 50 }, newId));
    expect(ids.size).toBe(50);
    ids.forEach((id) => expect(id).toMatch(UUID_V4));
    const before = new Date().toISOString().slice(0, 10);
    const today = todayIsoDate();
    expect([before, new Date().toISOString().slice(0, 10)]).toContain(today);
  });
});

describe("EMPTY_STATE", () => {
  it("is the empty document and cannot be changed through a copy or directly", () => {
    const copy = structuredClone(EMPTY_STATE);
    copy.properties.push(property("p"));
    copy.furnishedInventoryEnabled = true;
    expect(EMPTY_STATE).toEqual({ properties: [], inspections: [] });
    expect(() => EMPTY_STATE.properties.push(property("q"))).toThrow(TypeError);
    expect(JSON.stringify(EMPTY_STATE)).toBe('{"properties":[],"inspections":[]}');
  });
});

describe("initialKeys", () => {
  const entryWithKeys = inspection("e", "p", "2026-01-01T00:00:00.000Z", {
    keys: [{ id: "k1", name: "Clé du garage", quantity: 2 }, { id: "k2", name: "Badge", quantity: 0, entryQuantity: 9 }],
  });
  const entryWithoutKeys = inspection("e", "p", "2026-01-01T00:00:00.000Z", { keys: [] });
  const defaults = DEFAULT_KEYS.map((name) => ({ name, quantity: 0 }));

  it.each<[string, string, typeof entryWithKeys | undefined, Omit<KeyEntry, "id">[]]>([
    ["an entry", "Entrée", entryWithKeys, defaults],
    ["an exit without compared entry", "Sortie", undefined, defaults],
    ["an exit whose entry has no keys", "Sortie", entryWithoutKeys, defaults],
    [
      "an exit copying its entry's keys",
      "Sortie",
      entryWithKeys,
      [{ name: "Clé du garage", quantity: 2, entryQuantity: 2 }, { name: "Badge", quantity: 0, entryQuantity: 0 }],
    ],
  ])("%s", (_case, kind, entry, expected) => {
    expect(withoutIds(initialKeys(kind, entry))).toEqual(expected);
  });
});

describe("initialInventoryObservations", () => {
  const dwelling = property("p", {
    rooms: [
      {
        id: "kitchen",
        name: "Cuisine",
        items: [],
        inventoryItems: [
          { id: "plates", name: "Assiette", quantity: 6 },
          { id: "cups", name: "Tasse", quantity: 4 },
          { id: "plates", name: "Assiette plate", quantity: 8 },
        ],
      },
      { id: "bedroom", name: "Chambre", items: [] },
    ],
  });
  const entry = inspection("e", "p", "2026-01-01T00:00:00.000Z", {
    inventoryObservations: [
      { id: "l1", roomId: "kitchen", itemId: "cups", name: "Tasse", quantity: 3, comment: "" },
      { id: "l2", roomId: "kitchen", itemId: "kettle", name: "Bouilloire", quantity: 1, comment: "" },
      { id: "l3", roomId: "kitchen", itemId: "cups", name: "Tasse", quantity: 9, comment: "" },
      { id: "l4", roomId: "bedroom", itemId: "lamp", name: "Lampe", quantity: 2, comment: "" },
    ],
  });

  it.each<[string, string, typeof entry | undefined, Omit<InventoryObservation, "id">[]]>([
    [
      "an entry takes the room definitions, a repeated id replacing values in place",
      "Entrée",
      entry,
      [
        { roomId: "kitchen", itemId: "plates", name: "Assiette plate", quantity: 8, comment: "" },
        { roomId: "kitchen", itemId: "cups", name: "Tasse", quantity: 4, comment: "" },
      ],
    ],
    [
      "an exit carries the entry's counts and the objects the room no longer defines",
      "Sortie",
      entry,
      [
        { roomId: "kitchen", itemId: "plates", name: "Assiette plate", quantity: 8, comment: "" },
        { roomId: "kitchen", itemId: "cups", name: "Tasse", quantity: 3, entryQuantity: 3, comment: "" },
        { roomId: "kitchen", itemId: "kettle", name: "Bouilloire", quantity: 1, entryQuantity: 1, comment: "" },
        { roomId: "bedroom", itemId: "lamp", name: "Lampe", quantity: 2, entryQuantity: 2, comment: "" },
      ],
    ],
    [
      "an exit without compared entry",
      "Sortie",
      undefined,
      [
        { roomId: "kitchen", itemId: "plates", name: "Assiette plate", quantity: 8, comment: "" },
        { roomId: "kitchen", itemId: "cups", name: "Tasse", quantity: 4, comment: "" },
      ],
    ],
  ])("%s", (_case, kind, compared, expected) => {
    const lines = initialInventoryObservations(dwelling, kind, compared);
    expect(withoutIds(lines)).toEqual(expected);
    lines.forEach((line) => expect(Object.keys(line)).toEqual(Object.keys(line).includes("entryQuantity")
      ? ["id", "roomId", "itemId", "name", "quantity", "entryQuantity", "comment"]
      : ["id", "roomId", "itemId", "name", "quantity", "comment"]));
  });
});
