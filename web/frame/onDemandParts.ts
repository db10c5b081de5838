// The screens and dialogs that the home does not draw: each is loaded at its first opening, or
// once the home is drawn and the page is idle (preloadParts), so that a first opening is not slower.

import { onDemand } from "../app/onDemand";

export const PropertyEditorPart = onDemand(() => import("../editor/PropertyEditor").then((module) => module.PropertyEditor));
export const ReportScreenPart = onDemand(() => import("../reports/ReportScreen").then((module) => module.ReportScreen));
export const PairingDialogPart = onDemand(() => import("../pairing/PairingDialog").then((module) => module.PairingDialog));

/** Loads every part now; a failure is met again (and shown) at the part's first opening. */
export function preloadParts(): void {
  for (const part of [PropertyEditorPart, ReportScreenPart, PairingDialogPart]) void part.preload().catch(() => {});
}
