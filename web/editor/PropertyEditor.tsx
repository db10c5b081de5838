// The dialog in which a dwelling is created, changed or deleted. It works on a private working
// copy made when it opens; only the form's submission (onSave) or onDelete reach the document.

import { useMemo, useState } from "react";
import type { FormEvent, MouseEvent } from "react";
import { ArrowRight, Plus, Trash2, X } from "lucide-react";
import type { Inspection, InventoryItem, Property, Room } from "../document";
import { DEFAULT_PROPERTY_TYPE, PROPERTY_TYPES } from "./constants";
import { importPlanFile } from "./importPlanFile";
import { PlanSection } from "./PlanSection";
import { RoomEquipmentEditor } from "./RoomEquipmentEditor";
import { RoomInventoryEditor } from "./RoomInventoryEditor";
import {
  initialFurnished,
  initialPlan,
  initialRooms,
  lockedRooms,
  newRoom,
  noPlan,
  roomsAfterFurnishedSwitch,
  usedRoomIds,
} from "./workingCopy";

export interface PropertyEditorProps {
  /** The dwelling to edit; none for a new one. */
  property?: Property;
  /** The document's inspections, as they are now: rooms they use cannot be removed. */
  inspections: readonly Inspection[];
  inventoryEnabled: boolean;
  onClose(): void;
  onSave(form: HTMLFormElement): void;
  onDelete(property: Property): void;
}

export function PropertyEditor({ property, inspections, inventoryEnabled, onClose, onSave, onDelete }: PropertyEditorProps) {
  const editing = property !== undefined;
  const [name, setName] = useState(() => property?.name ?? "");
  const [rooms, setRooms] = useState(() => initialRooms(property));
  const [furnished, setFurnished] = useState(() => initialFurnished(property));
  const [plan, setPlan] = useState(() => initialPlan(property));
  const [planError, setPlanError] = useState("");

  const used = usedRoomIds(inspections, property?.id);
  const locked = lockedRooms(property, used);
  const roomsJson = useMemo(() => JSON.stringify(rooms), [rooms]);
  const storedType = property && PROPERTY_TYPES.includes(property.type) ? property.type : DEFAULT_PROPERTY_TYPE;

  const replaceRoom = (index: number, change: Partial<Room>) =>
    setRooms((current) => current.map((room, at) => (at === index ? { ...room, ...change } : room)));

  const removeRoom = (index: number) =>
    setRooms((current) => (used.has(current[index]?.id) ? current : current.filter((_, at) => at !== index)));

  const toggleFurnishedSwitch = () => {
    const on = !furnished;
    setFurnished(on);
    setRooms((current) => roomsAfterFurnishedSwitch(current, on));
  };

  const onBackdropMouseDown = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) onClose();
  };

  const onSubmit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    onSave(event.currentTarget);
  };

  return (
    <div className="modal-backdrop property-editor-backdrop" onMouseDown={onBackdropMouseDown}>
      <form className="modal property-editor" onSubmit={onSubmit}>
        <button type="button" className="modal-close" onClick={onClose}>
          <X />
        </button>
        <div className="eyebrow">{editing ? "MODIFIER LE LOGEMENT" : "NOUVEAU LOGEMENT"}</div>
        <h2>{editing ? "Modifier un bien" : "Préparer un bien"}</h2>
        <p>Définissez les pièces à visiter. Chaque pièce reçoit les éléments courants à vérifier.</p>
        <label>
          Nom du bien
          <input name="name" required placeholder="Appartement T2 Lyon" value={name} onChange={(event) => setName(event.target.value)} />
        </label>
        <label>
          Adresse
          <input name="address" required placeholder="12 rue des Lilas, 69000 Lyon" defaultValue={property?.address ?? ""} />
        </label>
        <div className="form-row">
          <label>
            Type
            <select name="type" defaultValue={storedType}>
              {PROPERTY_TYPES.map((type) => (
                <option key={type} value={type}>
                  {type}
                </option>
              ))}
            </select>
          </label>
          <label>
            Surface (m²)
            <input name="surface" type="number" min="1" placeholder="48" defaultValue={property?.surface ?? ""} />
          </label>
        </div>
        <PlanSection
          plan={plan}
          planError={planError}
          onFile={(file) => void importPlanFile(file, { setPlan, setPlanError })}
          onRemove={() => setPlan(noPlan())}
        />
        <div>
          {inventoryEnabled && (
            <section className="furnished-toggle-card">
              <div>
                <strong>Logement meublé</strong>
                <span>Préremplit un inventaire classique pour la cuisine, le salon et les chambres.</span>
              </div>
              <button
                type="button"
                role="switch"
                aria-checked={furnished}
                className={furnished ? "furnished-switch on" : "furnished-switch"}
                onClick={toggleFurnishedSwitch}
              >
                <i />
              </button>
              <input type="hidden" name="furnished" value={furnished ? "true" : "false"} />
            </section>
          )}
        </div>
        <div className="room-editor">
          <div className="room-editor-head">
            <strong>Pièces</strong>
            <span>Une pièce déjà utilisée dans un état des lieux ne peut pas être retirée.</span>
          </div>
          {rooms.map((room, index) => {
            const isLocked = used.has(room.id);
            return (
              <div key={room.id} className="room-edit-block">
                <div className="room-edit-row">
                  <input
                    aria-label={"Nom de la pièce " + (index + 1)}
                    required
                    placeholder="Nom de la pièce"
                    value={room.name ?? ""}
                    onChange={(event) => replaceRoom(index, { name: event.target.value })}
                  />
                  <button
                    type="button"
                    className="icon-button room-remove"
                    disabled={isLocked}
                    title={isLocked ? "Cette pièce figure déjà dans un état des lieux" : "Supprimer cette pièce"}
                    onClick={() => removeRoom(index)}
                  >
                    <X size={15} />
                  </button>
                  {isLocked && <small>Déjà utilisée</small>}
                </div>
                <RoomEquipmentEditor room={room} onChange={(items: string[]) => replaceRoom(index, { items })} />
                {inventoryEnabled && furnished && (
                  <RoomInventoryEditor
                    room={room}
                    onChange={(inventoryItems: InventoryItem[]) => replaceRoom(index, { inventoryItems })}
                  />
                )}
              </div>
            );
          })}
          <button type="button" className="text-button add-room" onClick={() => setRooms((current) => [...current, newRoom()])}>
            <Plus size={14} /> Ajouter une pièce
          </button>
          <input type="hidden" name="rooms" value={roomsJson} />
          {locked.length > 0 && (
            <div className="locked-rooms">
              <strong>Pièces conservées dans les anciens états des lieux</strong>
              <span>{locked.map((room) => room.name).join(" · ")}</span>
            </div>
          )}
        </div>
        <button type="submit" className="button primary full">
          {editing ? "Enregistrer les modifications" : "Enregistrer le bien"} <ArrowRight size={16} />
        </button>
        {property && (
          <button type="button" className="button danger full" onClick={() => onDelete(property)}>
            <Trash2 size={16} /> Supprimer le bien
          </button>
        )}
      </form>
    </div>
  );
}
