// The elements to check in one room: the equipment offered for its name as check boxes, and
// own elements added by hand, shown as removable tags.

import { useState } from "react";
import { X } from "lucide-react";
import { BASE_ELEMENTS, equipmentOptions } from "../document";
import type { Room } from "../document";
import { OwnEntryRow } from "./OwnEntryRow";

export interface RoomEquipmentEditorProps {
  room: Room;
  onChange(items: string[]): void;
}

export function RoomEquipmentEditor({ room, onChange }: RoomEquipmentEditorProps) {
  const [ownText, setOwnText] = useState("");
  const options = equipmentOptions(room.name);
  const elements: readonly string[] = Array.isArray(room.items) ? room.items : BASE_ELEMENTS;
  const ownElements = elements.filter((element) => !BASE_ELEMENTS.includes(element) && !options.includes(element));

  const toggle = (option: string, ticked: boolean) =>
    onChange(ticked ? [...elements.filter((element) => element !== option), option] : elements.filter((element) => element !== option));

  const addOwn = () => {
    const text = ownText.trim();
    if (text === "") return;
    if (!elements.includes(text)) onChange([...elements, text]);
    setOwnText("");
  };

  return (
    <div className="room-equipment-editor">
      <strong>
        Équipements à vérifier <span>(facultatif)</span>
      </strong>
      <small>Les éléments de base sont toujours inclus : {BASE_ELEMENTS.join(" · ")}.</small>
      <div className="room-equipment-options">
        {options.map((option) => (
          <label key={option}>
            <input type="checkbox" checked={elements.includes(option)} onChange={(event) => toggle(option, event.target.checked)} />
            {option}
          </label>
        ))}
      </div>
      <OwnEntryRow className="room-custom-equipment" placeholder="Autre équipement…" text={ownText} onText={setOwnText} onAdd={addOwn} />
      {ownElements.length > 0 && (
        <div className="room-custom-tags">
          {ownElements.map((element) => (
            <button
              key={element}
              type="button"
              title={"Retirer " + element}
              onClick={() => onChange(elements.filter((candidate) => candidate !== element))}
            >
              {element}
              <X size={12} />
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
