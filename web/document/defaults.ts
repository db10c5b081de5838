// The empty document and the lines that a new inspection starts with (the phone applies the
// latter; the desktop shows them as received).

import { newId } from "./ids";
import { listOf } from "./records";
import type { Inspection, InventoryItem, InventoryObservation, KeyEntry, Property, Room, StateDocument } from "./records";
import { DEFAULT_KEY_LINES } from "./vocabulary";

function deepFreeze<T>(value: T): T {
  if (typeof value === "object" && value !== null) {
    Object.values(value).forEach(deepFreeze);
    Object.freeze(value);
  }
  return value;
}

/**
 * The empty document. Frozen: callers take their own copy (`structuredClone(EMPTY_STATE)`), so
 * that no later change can reach the shared constant.
 */
export const EMPTY_STATE: StateDocument = deepFreeze({ properties: [], inspections: [] });

interface InventoryDefinition {
  name: string;
  quantity: number;
}

/** The inventory lines of a new inspection of `property`; a "Sortie" carries over its entry's counts. */
export function initialInventoryObservations(
  property: Property,
  kind: string,
  comparedEntry?: Inspection,
): InventoryObservation[] {
  const isExit = kind === "Sortie";
  const entryLines = isExit && comparedEntry ? listOf<InventoryObservation>(comparedEntry.inventoryObservations) : [];
  const lines: InventoryObservation[] = [];
  for (const room of listOf<Room>(property.rooms)) {
    const definitions = new Map<string, InventoryDefinition>();
    for (const item of listOf<InventoryItem>(room.inventoryItems)) {
      definitions.set(item.id, { name: item.name, quantity: item.quantity });
    }
    const roomEntryLines = entryLines.filter((line) => line.roomId === room.id);
    for (const line of roomEntryLines) {
      if (!definitions.has(line.itemId)) definitions.set(line.itemId, { name: line.name, quantity: line.quantity });
    }
    for (const [itemId, definition] of definitions) {
      const entryLine = roomEntryLines.find((line) => line.itemId === itemId);
      const entryCount = entryLine?.quantity ?? undefined;
      lines.push({
        id: newId(),
        roomId: room.id,
        itemId,
        name: definition.name,
        quantity: entryCount ?? definition.quantity,
        ...(entryCount !== undefined ? { entryQuantity: entryCount } : {}),
        comment: "",
      });
    }
  }
  return lines;
}

/** The key lines of a new inspection: a "Sortie" copies its entry's lines, else the four defaults. */
export function initialKeys(kind: string, comparedEntry?: Inspection): KeyEntry[] {
  const entryKeys = kind === "Sortie" && comparedEntry ? listOf<KeyEntry>(comparedEntry.keys) : [];
  if (entryKeys.length > 0) {
    return entryKeys.map((key) => ({ id: newId(), name: key.name, quantity: key.quantity, entryQuantity: key.quantity }));
  }
  return DEFAULT_KEY_LINES.map((template) => ({ id: newId(), name: template.name, quantity: template.quantity }));
}
