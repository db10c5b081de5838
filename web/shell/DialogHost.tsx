import type { Property, StateDocument } from "../document/records";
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
      {/* pairing dialog: mounted here while pairingDialogOpen */}
      {props.toastText !== "" && <Toast text={props.toastText} />}
    </>
  );
}
