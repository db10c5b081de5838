// What every section of the PDF report reads: the writer, the images and the report's model;
// and the form of a key or inventory line, which two sections write.

import type { ReportModel, ReportQuantityLine } from "../reportModel";
import type { ReportImages } from "./pdfImages";
import { COLOURS } from "./pdfWriter";
import type { PdfWriter } from "./pdfWriter";

export interface ReportContext {
  writer: PdfWriter;
  images: ReportImages;
  model: ReportModel;
}

/** A key or inventory line: "name : quantity", then, when compared, " · Entrée : entry · difference". */
export function quantityText({ line, comparison }: ReportQuantityLine): string {
  const text = `${line.name} : ${line.quantity}`;
  return comparison ? `${text} · Entrée : ${comparison.entryQuantity} · ${comparison.text}` : text;
}

export const quantityColour = (line: ReportQuantityLine): string => (line.shortfall ? COLOURS.shortfall : COLOURS.subdued);
