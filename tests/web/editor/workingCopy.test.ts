import { describe, expect, it } from "vitest";
import { BASE_ELEMENTS, defaultRoomItems } from "../../../web/document";
import type { Room } from "../../../web/document";
import {
  initialFurnished,
  initialPlan,
  initialRooms,
  lockedRooms,
  roomsAfterFurnishedSwitch,
  usedRoomIds,
} from "../../../web/editor/workingCopy";
import { documentOf, inspection, property } from "../document/support/fixtures";

const line = (name: string, quantity = 1) => ({ id: "line-" + name, name, quantity });

describe("the room list at opening", () => {
  it("gives a new dwelling the five default rooms with their default elements and fresh ids", () => {
    const rooms = initialRooms(undefined);
    expect(rooms.map((room) => room.name)).toEqual(["Cuisine", "Salon", "Chambre", "Salle de bain", "WC"]);
    rooms.forEach((room) => expect(room.items).toEqual(defaultRoomItems(room.name)));
    expect(new Set(rooms.map((room) => room.id)).size).toBe(5);
    rooms.forEach((room) => expect(room.id).toMatch(/^[0-9a-f-]{36}$/));
  });

  it("drops retired elements, brings back removed defaults and keeps every other member of a stored room", () => {
    const kitchen: Room = {
      id: "k",
      name: "Cuisine",
      items: ["Sol", "Four", "Lustre", "Hotte", "Évier", "Réfrigérateur", "Plaques de cuisson"],
      inventoryItems: [line("Four")],
      colour: "jaune",
    };
    const [opened] = initialRooms(property("p", { rooms: [kitchen] }));
    expect(opened.items).toEqual(["Sol", "Lustre", "Évier", "Murs", "Plafond", "Porte", "Fenêtre", "Équipement de chauffage", "Robinetterie", "Bouche VMC"]);
    expect(opened.inventoryItems).toEqual([line("Four")]);
    expect(opened.colour).toBe("jaune");
    expect(opened.id).toBe("k");
  });

  it("reads a stored room without items as having only its defaults", () => {
    const [opened] = initialRooms(property("p", { rooms: [{ id: "s", name: "Salon" } as Room] }));
    expect(opened.items).toEqual([...BASE_ELEMENTS, "Équipement de chauffage"]);
  });
});

describe("the furnished switch at opening", () => {
  it.each([
    ["a new dwelling", undefined, false],
    ["a stored choice of true", property("p", { furnished: true }), true],
    ["a stored choice of false, even with lines", property("p", { furnished: false, rooms: [{ id: "r", name: "Salon", items: [], inventoryItems: [line("Lit")] }] }), false],
    ["no stored choice, a room with a line", property("p", { rooms: [{ id: "r", name: "Salon", items: [], inventoryItems: [line("Lit")] }] }), true],
    ["no stored choice, empty inventories", property("p", { rooms: [{ id: "r", name: "Salon", items: [], inventoryItems: [] }] }), false],
    ["a null choice, a room with a line", property("p", { furnished: null as unknown as boolean, rooms: [{ id: "r", name: "Salon", items: [], inventoryItems: [line("Lit")] }] }), true],
  ])("%s", (_, stored, expected) => {
    expect(initialFurnished(stored)).toBe(expected);
  });
});

describe("turning the furnished switch", () => {
  const rooms: Room[] = [
    { id: "k", name: "Cuisine", items: [] },
    { id: "b", name: "Salle de bain", items: [] },
    { id: "c", name: "Chambre 2", items: [] },
  ];

  it("fills every room with its default inventory when no room has a line", () => {
    const filled = roomsAfterFurnishedSwitch(rooms, true);
    expect(filled.map((room) => room.inventoryItems?.map((item) => [item.name, item.quantity]))).toEqual([
      [["Assiette plate", 6], ["Assiette creuse", 6], ["Verre", 6], ["Tasse", 4], ["Fourchette", 6], ["Couteau", 6],
        ["Cuillère", 6], ["Casserole", 2], ["Poêle", 1], ["Réfrigérateur", 1], ["Four", 1], ["Micro-ondes", 1], ["Bouilloire", 1]],
      [],
      [["Lit", 1], ["Matelas", 1], ["Couette", 1], ["Oreiller", 2], ["Table de chevet", 2], ["Lampe de chevet", 2]],
    ]);
  });

  it("changes nothing when a room already has a line, and nothing when turned off", () => {
    const withLine = [rooms[0], { ...rooms[1], inventoryItems: [line("Tapis")] }, rooms[2]];
    expect(roomsAfterFurnishedSwitch(withLine, true)).toBe(withLine);
    const filled = roomsAfterFurnishedSwitch(rooms, true);
    expect(roomsAfterFurnishedSwitch(filled, false)).toBe(filled);
    expect(roomsAfterFurnishedSwitch(filled, true)).toBe(filled);
  });
});

describe("rooms used by inspections", () => {
  const stored = property("p", {
    rooms: [
      { id: "r1", name: "Cuisine", items: [] },
      { id: "r2", name: "Séjour", items: [] },
      { id: "r3", name: "Chambre", items: [] },
    ],
  });
  const inspections = [
    inspection("i1", "p", "2026-01-02T00:00:00.000Z", { rooms: [{ id: "r3", name: "Chambre", items: [] }] }),
    inspection("i2", "other", "2026-01-03T00:00:00.000Z", { rooms: [{ id: "r2", name: "Séjour", items: [] }] }),
    inspection("i3", "p", "2026-01-04T00:00:00.000Z", { rooms: [{ id: "r1", name: "Cuisine", items: [] }, { id: "gone", name: "Cave", items: [] }] }),
  ];

  it("collects the rooms of this dwelling's inspections only, and none for a new dwelling", () => {
    expect([...usedRoomIds(documentOf({ inspections }).inspections, "p")].sort()).toEqual(["gone", "r1", "r3"]);
    expect(usedRoomIds(inspections, undefined).size).toBe(0);
  });

  it("lists the locked stored rooms in stored order", () => {
    expect(lockedRooms(stored, usedRoomIds(inspections, "p")).map((room) => room.name)).toEqual(["Cuisine", "Chambre"]);
  });
});

describe("the plan at opening", () => {
  it.each([
    ["a new dwelling", undefined, { planDataUrl: "", planPdfDataUrl: "", planPages: [] }],
    ["stored pages", property("p", { planPdfDataUrl: "data:application/pdf;base64,AA", planPages: ["a", "b"] }),
      { planDataUrl: "", planPdfDataUrl: "data:application/pdf;base64,AA", planPages: ["a", "b"] }],
    ["an empty page list beside an image", property("p", { planDataUrl: "img", planPages: [] }), { planDataUrl: "img", planPdfDataUrl: "", planPages: [] }],
    ["an image without a page list", property("p", { planDataUrl: "img", planPages: undefined }), { planDataUrl: "img", planPdfDataUrl: "", planPages: ["img"] }],
  ])("%s", (_, stored, expected) => {
    expect(initialPlan(stored)).toEqual(expected);
  });
});
