// Fixed French vocabularies: base elements, the room-name families with the equipment, default
// elements and furnished inventory they offer, condition grades and their display tones.

import { newId } from "./ids";
import type { InventoryItem, Room } from "./records";

export const BASE_ELEMENTS: readonly string[] = Object.freeze(["Sol", "Murs", "Plafond", "Porte", "Fenêtre"]);

type RoomFamily = "kitchen" | "bathroom" | "toilet" | "livingRoom" | "bedroom";

const FAMILY_MATCH_WORDS: Record<RoomFamily, readonly string[]> = {
  kitchen: ["cuisine"],
  bathroom: ["salle de bain", "salle d’eau", "salle d'eau"],
  toilet: ["wc", "toilette"],
  livingRoom: ["salon", "séjour", "sejour"],
  bedroom: ["chambre"],
};

/**
 * The first of `families` whose match words occur in the lower-cased name, or undefined.
 * Plain substring tests: no accent folding and no Unicode normalisation.
 */
function roomFamily<F extends RoomFamily>(name: string, families: readonly F[]): F | undefined {
  const lowered = String(name ?? "").toLocaleLowerCase("fr-FR");
  return families.find((family) => FAMILY_MATCH_WORDS[family].some((word) => lowered.includes(word)));
}

const HEATING = "Équipement de chauffage";

const EQUIPMENT_BY_FAMILY: Record<RoomFamily | "fallback", readonly string[]> = {
  kitchen: [HEATING, "Volets", "Évier", "Meuble sous-évier", "Robinetterie", "Bouche VMC"],
  bathroom: [
    HEATING, "Volets", "Lavabo / vasque", "Meuble vasque", "Robinetterie", "Douche", "Baignoire",
    "Paroi de douche", "Bouche VMC",
  ],
  toilet: [HEATING, "Volets", "Cuvette WC", "Abattant", "Chasse d’eau", "Lave-mains", "Robinetterie", "Bouche VMC"],
  livingRoom: [HEATING, "Volets", "Placard", "Cheminée"],
  bedroom: [HEATING, "Volets", "Placard"],
  fallback: [HEATING, "Volets", "Placard"],
};

/** The optional equipment that the property editor offers for a room of this name. */
export function equipmentOptions(roomName: string): string[] {
  const family = roomFamily(roomName, ["kitchen", "bathroom", "toilet", "livingRoom", "bedroom"]);
  return [...EQUIPMENT_BY_FAMILY[family ?? "fallback"]];
}

const DEFAULT_ITEMS_BY_FAMILY: Record<"kitchen" | "bathroom" | "toilet" | "fallback", readonly string[]> = {
  kitchen: [HEATING, "Évier", "Robinetterie", "Bouche VMC"],
  bathroom: [HEATING, "Douche", "Paroi de douche", "Robinetterie", "Bouche VMC"],
  toilet: [HEATING, "Cuvette WC", "Chasse d’eau", "Bouche VMC"],
  fallback: [HEATING],
};

/** The elements a new room of this name starts with: the base elements, then its family's. */
export function defaultRoomItems(roomName: string): string[] {
  const family = roomFamily(roomName, ["kitchen", "bathroom", "toilet"]) ?? "fallback";
  return [...new Set([...BASE_ELEMENTS, ...DEFAULT_ITEMS_BY_FAMILY[family]])];
}

const FURNISHED_BY_FAMILY: Record<"kitchen" | "livingRoom" | "bedroom", readonly (readonly [string, number])[]> = {
  kitchen: [
    ["Assiette plate", 6], ["Assiette creuse", 6], ["Verre", 6], ["Tasse", 4], ["Fourchette", 6],
    ["Couteau", 6], ["Cuillère", 6], ["Casserole", 2], ["Poêle", 1], ["Réfrigérateur", 1], ["Four", 1],
    ["Micro-ondes", 1], ["Bouilloire", 1],
  ],
  livingRoom: [["Canapé", 1], ["Télévision", 1], ["Lampadaire", 1], ["Table basse", 1]],
  bedroom: [
    ["Lit", 1], ["Matelas", 1], ["Couette", 1], ["Oreiller", 2], ["Table de chevet", 2], ["Lampe de chevet", 2],
  ],
};

/** The first furnished inventory of a room, chosen by its name; each object gets a new id. */
export function defaultFurnishedInventory(room: Pick<Room, "name">): InventoryItem[] {
  const family = roomFamily(room.name, ["kitchen", "livingRoom", "bedroom"]);
  if (!family) return [];
  return FURNISHED_BY_FAMILY[family].map(([name, quantity]) => ({ id: newId(), name, quantity }));
}

/** The grades of an observation, best first ("Non vérifié" is not a grade). */
export const CONDITION_GRADES: readonly string[] = Object.freeze(["Neuf", "Très bon", "Bon", "Moyen", "Dégradé"]);

const TONES: Readonly<Record<string, string>> = {
  Neuf: "new",
  "Très bon": "very-good",
  Bon: "good",
  Moyen: "medium",
  Dégradé: "degraded",
};

/** The display tone of a condition; the style sheet's classes are "tone-" + tone. */
export function conditionTone(condition: string): string {
  return Object.hasOwn(TONES, condition) ? TONES[condition] : "unchecked";
}

/** The key lines of a new inspection when there is no entry to copy them from. */
export const DEFAULT_KEY_LINES: readonly { readonly templateId: string; readonly name: string; readonly quantity: number }[] =
  Object.freeze([
    { templateId: "key-main", name: "Clé de porte d’entrée", quantity: 0 },
    { templateId: "key-mailbox", name: "Clé de boîte aux lettres", quantity: 0 },
    { templateId: "key-building", name: "Badge / clé d’immeuble", quantity: 0 },
    { templateId: "key-parking", name: "Clé / télécommande de parking", quantity: 0 },
  ]);
