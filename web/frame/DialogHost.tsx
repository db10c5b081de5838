import type { Property, StateDocument } from "../document/records";
import type { EditorHandles } from "../editor/editorHandles";
import { deleteProperty } from "../editor/deleteProperty";
import { savePropertyForm } from "../editor/savePropertyForm";
import { PairingDialogPart, PropertyEditorPart } from "./onDemandParts";
import { Toast } from "./Toast";

export interface DialogHostProps {
  app: EditorHandles;
  document: StateDocument;
  propertyEditorOpen: boolean;
  editedProperty: Property | undefined;
  pairingDialogOpen: boolean;
  closePairingDialog(): void;
  toastText: string;
}

/** The dialogs above the frame, then the notice line (drawn above them). */
export function DialogHost(props: DialogHostProps) {
  return (
    <>
      {props.propertyEditorOpen && (
        <PropertyEditorPart.Part
          key={props.editedProperty?.id ?? "new"}
          property={props.editedProperty}
          inspections={props.document.inspections}
          inventoryEnabled={props.document.furnishedInventoryEnabled === true}
          onClose={() => props.app.closePropertyEditor()}
          onSave={(form) => void savePropertyForm(props.app, form)}
          onDelete={(property) => void deleteProperty(props.app, property)}
        />
      )}
      {props.pairingDialogOpen && (
        <PairingDialogPart.Part data={props.document} onImported={props.app.persistState} onClose={props.closePairingDialog} />
      )}
      {props.toastText !== "" && <Toast text={props.toastText} />}
    </>
  );
}
