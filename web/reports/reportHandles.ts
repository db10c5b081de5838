import type { CoreHandles } from "../app/handles";
import type { Inspection } from "../document/records";

/** What the report's actions are given beyond the core handles: the inspection open on the report screen. */
export interface ReportHandles extends CoreHandles {
  /** The inspection open on the report screen, as it is now. */
  getCurrentInspection(): Inspection | undefined;
  setCurrentInspection(inspection: Inspection | undefined): void;
  setRoomIndex(index: number): void;
}
