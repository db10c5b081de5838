// Deleting a received inspection for good: the host removes it from every stored upload, the
// document loses it and keeps its id as a tombstone (so no later fold brings it back), and its
// dwelling's calibration is rebuilt without its photos.

import { CALIBRATION_VERSION, inspectionPhotos, listOf, rebuildCalibration } from "../document";
import type { Inspection, StateDocument } from "../document";
import type { ReportHandles } from "./reportHandles";
import { failureText } from "../app/failureText";

const DELETE_CONFIRMATION = "Supprimer définitivement cet état des lieux de ce PC ?";

/** The document without the inspection, its id among the tombstones and its dwelling's calibration rebuilt. */
function withoutInspection(document: StateDocument, inspection: Pick<Inspection, "id" | "propertyId">): StateDocument {
  const tombstones = listOf<string>(document.deletedInspectionIds);
  const inspections = document.inspections.filter((candidate) => candidate.id !== inspection.id);
  const photos = inspections
    .filter((candidate) => candidate.propertyId === inspection.propertyId)
    .flatMap((candidate) => inspectionPhotos(candidate));
  return {
    ...document,
    inspections,
    deletedInspectionIds: tombstones.includes(inspection.id) ? tombstones : [...tombstones, inspection.id],
    properties: document.properties.map((property) =>
      property.id === inspection.propertyId
        ? { ...property, planCalibration: rebuildCalibration(photos), planCalibrationVersion: CALIBRATION_VERSION }
        : property,
    ),
  };
}

export async function deleteReceivedInspection(app: ReportHandles, inspection: Inspection): Promise<void> {
  if (!app.confirm(DELETE_CONFIRMATION)) return;
  try {
    await app.invoke("delete_imported_inspection", { inspectionId: inspection.id });
    await app.persistState(withoutInspection(app.documentRef.current, inspection));
    if (app.getCurrentInspection()?.id === inspection.id) {
      app.setCurrentInspection(undefined);
      app.setScreen("inspections");
    }
  } catch (failure) {
    app.showNotice(`Suppression impossible : ${failureText(failure)}`);
  }
}
