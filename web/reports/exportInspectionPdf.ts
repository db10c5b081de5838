// The PDF of a finished inspection: built once, stored in the inspection, then handed to the host,
// which writes it into the Downloads folder.

import { withInspection } from "../document";
import type { Inspection, Property } from "../document";
import type { ReportHandles } from "./reportHandles";
import { failureText } from "../app/failureText";
import { inspectionViewData } from "./reportModel";

const PDF_NOTICE_MS = 5000;

/** "Quartela-sortie-2025-07-01-bbbbbbbb.pdf"; the host replaces what a file name cannot hold. */
export function pdfFileName(inspection: Pick<Inspection, "kind" | "date" | "id">): string {
  return `Quartela-${String(inspection.kind).toLowerCase()}-${inspection.date}-${inspection.id.slice(0, 8)}.pdf`;
}

/** The inspection's stored PDF; built, stored and saved with the document when it has none yet. */
export async function ensureInspectionPdf(
  app: Pick<ReportHandles, "documentRef" | "store" | "persistState" | "getCurrentInspection" | "setCurrentInspection">,
  inspection: Inspection,
  property: Property,
  entry: Inspection | undefined,
): Promise<string> {
  if (inspection.pdfDataUri) return inspection.pdfDataUri;
  // The PDF writer is a large module: loaded at the first PDF, not with the page.
  const { buildInspectionPdf } = await import("./pdf/buildInspectionPdf");
  const dataUri = buildInspectionPdf(inspection, property, entry).output("datauristring");
  const now = new Date().toISOString();
  const stored: Inspection = { ...inspection, pdfDataUri: dataUri, pdfGeneratedAt: now, updatedAt: now };
  const base = app.documentRef.current;
  const document = await app.store.upsertInspection(base, stored);
  // A fold of received uploads may have made a newer document current while the save ran: the
  // stored PDF then goes into that one, so that neither is dropped.
  const latest = app.documentRef.current;
  await app.persistState(latest === base ? document : withInspection(latest, stored));
  if (app.getCurrentInspection()?.id === stored.id) app.setCurrentInspection(stored);
  return dataUri;
}

/** The PDF button: stores the PDF when needed, saves it into Downloads and reports the path or the failure. */
export async function exportInspectionPdf(app: ReportHandles): Promise<void> {
  const inspection = app.getCurrentInspection();
  if (!inspection) return;
  const { reportProperty, comparedEntry, pdfReady } = inspectionViewData(inspection, app.documentRef.current);
  if (!reportProperty || !pdfReady) return;
  try {
    const dataUri = await ensureInspectionPdf(app, inspection, reportProperty, comparedEntry);
    const path = await app.invoke("save_inspection_pdf", { filename: pdfFileName(inspection), dataUri });
    app.showNotice(`PDF enregistré dans Téléchargements : ${path}`, PDF_NOTICE_MS);
  } catch (failure) {
    app.showNotice(`Impossible de récupérer le PDF : ${failureText(failure)}`, PDF_NOTICE_MS);
  }
}
