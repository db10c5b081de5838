import type { Property, StateDocument } from "../document/records";
import { PairingDialog } from "../pairing/PairingDialog";
import type { AppHandles } from "./appHandles";
import { Toast } from "./Toast";

export interface DialogHostProps {
  app: AppHandles;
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
      {/* property editor: mounted here while propertyEditorOpen, keyed by the edited dwelling's id or "new" */}
      {props.pairingDialogOpen && (
        <PairingDialog data={props.document} onImported={props.app.persistState} onClose={props.closePairingDialog} />
      )}
      {props.toastText !== "" && <Toast text={props.toastText} />}
    </>
  );
}
