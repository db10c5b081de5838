// The PDF report of one inspection: an A4 document in millimetres, drawn in one go.

import { jsPDF } from "jspdf";
import type { Inspection, Property } from "../../document";
import { reportModel } from "../reportModel";
import { drawFooters, drawPlanAnnex, drawSignatures } from "./pdfClosing";
import { drawComparisonSummary, drawHeader, drawKeys } from "./pdfHeader";
import { ReportImages } from "./pdfImages";
import { drawMeterPhotos, drawRooms } from "./pdfRooms";
import { PdfWriter } from "./pdfWriter";

/** Lays out the report; reads its inputs and changes none of them. Throws when a plan page cannot be embedded. */
export function buildInspectionPdf(inspection: Inspection, property: Property, entry?: Inspection): jsPDF {
  const doc = new jsPDF({ unit: "mm", format: "a4", orientation: "portrait" });
  const context = { writer: new PdfWriter(doc), images: new ReportImages(doc), model: reportModel(inspection, property, entry) };
  drawHeader(context);
  drawKeys(context);
  drawComparisonSummary(context);
  drawRooms(context);
  drawMeterPhotos(context);
  drawSignatures(context);
  drawPlanAnnex(context);
  drawFooters(context);
  return doc;
}
