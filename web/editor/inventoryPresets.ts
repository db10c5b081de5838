// The preset objects that a room's inventory editor offers, and the one way a line is added.

import { newId } from "../document";
import type { InventoryItem } from "../document";

export interface InventoryPreset {
  readonly name: string;
  readonly quantity: number;
}

type PresetFamily = "bedroom" | "kitchen" | "livingRoom" | "bathroom" | "other";

const preset = (name: string, quantity: number): InventoryPreset => Object.freeze({ name, quantity });

/** The presets by family of room names; the words a name must contain are in `PRESET_FAMILY_WORDS`. */
export const INVENTORY_PRESETS: Readonly<Record<PresetFamily, readonly InventoryPreset[]>> = Object.freeze({
  bedroom: [
    preset("Lit", 1), preset("Matelas", 1), preset("Couette", 1), preset("Oreiller", 2),
    preset("Taie d’oreiller", 2), preset("Drap-housse", 1), preset("Couverture", 1),
    preset("Table de chevet", 2), preset("Armoire", 1),
  ],
  kitchen: [
    preset("Four", 1), preset("Micro-ondes", 1), preset("Réfrigérateur", 1), preset("Assiette plate", 6),
    preset("Assiette creuse", 6), preset("Verre", 6), preset("Tasse", 6), preset("Fourchette", 6),
    preset("Couteau", 6), preset("Cuillère", 6), preset("Casserole", 2), preset("Poêle", 1), preset("Bouilloire", 1),
  ],
  livingRoom: [
    preset("Canapé", 1), preset("Fauteuil", 1), preset("Table basse", 1), preset("Table à manger", 1),
    preset("Chaise", 4), preset("Télévision", 1), preset("Lampe", 1),
  ],
  bathroom: [preset("Serviette de bain", 2), preset("Tapis de bain", 1), preset("Sèche-cheveux", 1), preset("Panier à linge", 1)],
  other: [
    preset("Aspirateur", 1), preset("Balai", 1), preset("Serpillière", 1), preset("Seau", 1),
    preset("Fer à repasser", 1), preset("Étendoir", 1),
  ],
});

/** Families in the order they are tried; the first whose words occur in the name wins. */
const PRESET_FAMILY_WORDS: readonly (readonly [PresetFamily, readonly string[]])[] = [
  ["bedroom", ["chambre"]],
  ["kitchen", ["cuisine"]],
  ["livingRoom", ["salon", "séjour", "sejour"]],
  // Only the typographic apostrophe here, unlike the room families of the document layer.
  ["bathroom", ["salle de bain", "salle d’eau", "wc"]],
];

const frenchLowerCase = (text: string): string => text.toLocaleLowerCase("fr-FR");

/** The presets offered for a room of this name (lower-cased, not trimmed, plain substrings). */
export function inventoryPresets(roomName: string): readonly InventoryPreset[] {
  const lowered = frenchLowerCase(roomName);
  const match = PRESET_FAMILY_WORDS.find(([, words]) => words.some((word) => lowered.includes(word)));
  return INVENTORY_PRESETS[match ? match[0] : "other"];
}

/** True when a line of that name exists, names compared after French lower-casing. */
export function hasInventoryLine(lines: readonly InventoryItem[], name: string): boolean {
  const wanted = frenchLowerCase(name);
  return lines.some((line) => frenchLowerCase(line.name) === wanted);
}

/** The lines with a new one of that name and quantity at the end, unless that name is already a line. */
export function addInventoryItem(lines: readonly InventoryItem[], name: string, quantity: number): InventoryItem[] {
  if (hasInventoryLine(lines, name)) return [...lines];
  return [...lines, { id: newId(), name, quantity }];
}

/** A quantity field's text as a count: empty, not a number or negative gives 0. */
export function typedQuantity(text: string): number {
  const value = Number(text);
  return text.trim() === "" || Number.isNaN(value) || value < 0 ? 0 : value;
}
