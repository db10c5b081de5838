import { describe, expect, it } from "vitest";
import {
  BASE_ELEMENTS,
  CONDITION_GRADES,
  conditionTone,
  defaultFurnishedInventory,
  defaultRoomItems,
  equipmentOptions,
} from "../../../web/document";

const KITCHEN_EQUIPMENT = ["Équipement de chauffage", "Volets", "Évier", "Meuble sous-évier", "Robinetterie", "Bouche VMC"];
const BATHROOM_EQUIPMENT = [
  "Équipement de chauffage", "Volets", "Lavabo / vasque", "Meuble vasque", "Robinetterie", "Douche", "Baignoire",
  "Paroi de douche", "Bouche VMC",
];
const TOILET_EQUIPMENT = [
  "Équipement de chauffage", "Volets", "Cuvette WC", "Abattant", "Chasse d’eau", "Lave-mains", "Robinetterie", "Bouche VMC",
];
const LIVING_EQUIPMENT = ["Équipement de chauffage", "Volets", "Placard", "Cheminée"];
const PLAIN_EQUIPMENT = ["Équipement de chauffage", "Volets", "Placard"];

const BASE = ["Sol", "Murs", "Plafond", "Porte", "Fenêtre"];
const KITCHEN_ITEMS = [...BASE, "Équipement de chauffage", "Évier", "Robinetterie", "Bouche VMC"];
const BATHROOM_ITEMS = [...BASE, "Équipement de chauffage", "Douche", "Paroi de douche", "Robinetterie", "Bouche VMC"];
const TOILET_ITEMS = [...BASE, "Équipement de chauffage", "Cuvette WC", "Chasse d’eau", "Bouche VMC"];
const PLAIN_ITEMS = [...BASE, "Équipement de chauffage"];

const KITCHEN_OBJECTS = [
  "Assiette plate 6", "Assiette creuse 6", "Verre 6", "Tasse 4", "Fourchette 6", "Couteau 6", "Cuillère 6",
  "Casserole 2", "Poêle 1", "Réfrigérateur 1", "Four 1", "Micro-ondes 1", "Bouilloire 1",
];
const LIVING_OBJECTS = ["Canapé 1", "Télévision 1", "Lampadaire 1", "Table basse 1"];
const BEDROOM_OBJECTS = ["Lit 1", "Matelas 1", "Couette 1", "Oreiller 2", "Table de chevet 2", "Lampe de chevet 2"];

const furnished = (name: string) => defaultFurnishedInventory({ name }).map((item) => `${item.name} ${item.quantity}`);

describe("room-name families", () => {
  it.each([
    ["Cuisine / séjour", KITCHEN_EQUIPMENT, KITCHEN_ITEMS, KITCHEN_OBJECTS],
    ["Chambre et salle d’eau", BATHROOM_EQUIPMENT, BATHROOM_ITEMS, BEDROOM_OBJECTS],
    ["Salle d'eau", BATHROOM_EQUIPMENT, BATHROOM_ITEMS, []],
    ["Salle de bain", BATHROOM_EQUIPMENT, BATHROOM_ITEMS, []],
    ["SÉJOUR", LIVING_EQUIPMENT, PLAIN_ITEMS, LIVING_OBJECTS],
    ["Se\u0301jour", PLAIN_EQUIPMENT, PLAIN_ITEMS, []],
    ["Sejour", LIVING_EQUIPMENT, PLAIN_ITEMS, LIVING_OBJECTS],
    ["Salon", LIVING_EQUIPMENT, PLAIN_ITEMS, LIVING_OBJECTS],
    ["Toilettes", TOILET_EQUIPMENT, TOILET_ITEMS, []],
    ["wc du bas", TOILET_EQUIPMENT, TOILET_ITEMS, []],
    ["WC", TOILET_EQUIPMENT, TOILET_ITEMS, []],
    ["Chambre 2", PLAIN_EQUIPMENT, PLAIN_ITEMS, BEDROOM_OBJECTS],
    ["", PLAIN_EQUIPMENT, PLAIN_ITEMS, []],
    ["Bureau", PLAIN_EQUIPMENT, PLAIN_ITEMS, []],
  ])("%j", (name, equipment, items, objects) => {
    expect(equipmentOptions(name)).toEqual(equipment);
    expect(defaultRoomItems(name)).toEqual(items);
    expect(furnished(name)).toEqual(objects);
  });

  it("gives each furnished object its own new id and hands out fresh lists", () => {
    const items = defaultFurnishedInventory({ name: "Cuisine" });
    expect(new Set(items.map((item) => item.id)).size).toBe(items.length);
    items.forEach((item) => expect(item.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/));
    const options = equipmentOptions("Cuisine");
    options.push("changed");
    defaultRoomItems("Salon").push("changed");
    expect(equipmentOptions("Cuisine")).toEqual(KITCHEN_EQUIPMENT);
    expect(defaultRoomItems("Salon")).toEqual(PLAIN_ITEMS);
    expect(BASE_ELEMENTS).toEqual(BASE);
  });
});

describe("conditions", () => {
  it("lists the five grades best first", () => {
    expect(CONDITION_GRADES).toEqual(["Neuf", "Très bon", "Bon", "Moyen", "Dégradé"]);
  });

  it.each([
    ["Neuf", "new"],
    ["Très bon", "very-good"],
    ["Bon", "good"],
    ["Moyen", "medium"],
    ["Dégradé", "degraded"],
    ["Non vérifié", "unchecked"],
    ["bon", "unchecked"],
    ["toString", "unchecked"],
  ])("%s has the tone %s", (condition, tone) => {
    expect(conditionTone(condition)).toBe(tone);
  });
});
