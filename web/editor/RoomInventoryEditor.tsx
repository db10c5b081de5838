// The furnished inventory of one room: its lines with their quantities, the preset objects for
// its name, and own objects added by hand.

import { useState } from "react";
import { Trash2 } from "lucide-react";
import { listOf } from "../document";
import type { InventoryItem, Room } from "../document";
import { addInventoryItem, hasInventoryLine, inventoryPresets, typedQuantity } from "./inventoryPresets";
import { OwnEntryRow } from "./OwnEntryRow";

export interface RoomInventoryEditorProps {
  room: Room;
  onChange(inventoryItems: InventoryItem[]): void;
}

/** A whole quantity from 0 up, as a line and the own-object row both take it. */
function QuantityField({ value, onChange }: { value: number; onChange(quantity: number): void }) {
  return (
    <label>
      Qté
      <input type="number" min="0" step="1" value={value} onChange={(event) => onChange(typedQuantity(event.target.value))} />
    </label>
  );
}

export function RoomInventoryEditor({ room, onChange }: RoomInventoryEditorProps) {
  const [ownName, setOwnName] = useState("");
  const [ownQuantity, setOwnQuantity] = useState(1);
  const lines = listOf<InventoryItem>(room.inventoryItems);
  const presets = inventoryPresets(room.name).filter((preset) => !hasInventoryLine(lines, preset.name));

  const setQuantity = (id: string, quantity: number) =>
    onChange(lines.map((line) => (line.id === id ? { ...line, quantity } : line)));

  const addOwn = () => {
    const name = ownName.trim();
    if (name === "") return;
    onChange(addInventoryItem(lines, name, Math.max(0, Math.floor(ownQuantity))));
    setOwnName("");
    setOwnQuantity(1);
  };

  return (
    <section className="room-inventory-editor">
      <div className="room-inventory-heading">
        <strong>Inventaire meublé</strong>
        <small>Ajoutez les objets présents et leur quantité.</small>
      </div>
      {lines.length > 0 && (
        <div className="room-inventory-list">
          {lines.map((line) => (
            <div key={line.id} className="room-inventory-row">
              <span>{line.name}</span>
              <QuantityField value={line.quantity} onChange={(quantity) => setQuantity(line.id, quantity)} />
              <button
                type="button"
                className="icon-button"
                aria-label={"Retirer " + line.name}
                onClick={() => onChange(lines.filter((candidate) => candidate.id !== line.id))}
              >
                <Trash2 size={15} />
              </button>
            </div>
          ))}
        </div>
      )}
      <div className="room-inventory-presets">
        {presets.map((preset) => (
          <button key={preset.name} type="button" onClick={() => onChange(addInventoryItem(lines, preset.name, preset.quantity))}>
            {"+ " + preset.name + (preset.quantity > 1 ? ` (${preset.quantity})` : "")}
          </button>
        ))}
      </div>
      <OwnEntryRow
        className="room-custom-equipment room-inventory-custom"
        placeholder="Autre objet à inventorier…"
        text={ownName}
        onText={setOwnName}
        onAdd={addOwn}
      >
        <QuantityField value={ownQuantity} onChange={setOwnQuantity} />
      </OwnEntryRow>
    </section>
  );
}
