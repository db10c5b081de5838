// The first part of the report: the top band, the header, the keys and, for an exit inspection,
// the summary of its comparison with the entry.

import { COLOURS, CONTENT_WIDTH, LEFT } from "./pdfWriter";
import { quantityColour, quantityText } from "./reportContext";
import type { ReportContext } from "./reportContext";

export function drawHeader({ writer, model }: ReportContext): void {
  writer.doc.setFillColor(COLOURS.brand);
  writer.doc.rect(0, 0, 210, 8, "F");

  writer.reportLine("QUARTELA · OMBRIX", { bold: true, colour: COLOURS.brand });
  writer.y += 3;
  writer.reportLine(model.title, { size: 18, bold: true, colour: COLOURS.title });
  writer.reportLine(model.dwellingName, { size: 12, bold: true, colour: COLOURS.subdued });
  writer.reportLine(model.dwellingAddress, { colour: COLOURS.comment });
  writer.y += 2;
  writer.separator();
  writer.y += 7;
  writer.reportLine(`Bailleur : ${model.owner}`);
  writer.reportLine(`Locataire : ${model.tenant}`);
  writer.reportLine(`Date : ${model.date}    Surface : ${model.surface}`);
  writer.reportLine(`Compteurs — Eau : ${model.meterReadings.water}    Électricité : ${model.meterReadings.electricity}`);
  writer.y += 2;
}

export function drawKeys({ writer, model }: ReportContext): void {
  if (model.keys.length === 0) return;
  writer.reportLine("Clés et badges remis", { bold: true, colour: COLOURS.brand });
  for (const key of model.keys) writer.reportLine(quantityText(key), { size: 8, colour: quantityColour(key) });
  writer.y += 2;
}

/** Height of the summary's background: room for its title, its counts and one line per change. */
function summaryHeight(changedCount: number): number {
  return Math.max(18, 12 + 6 * changedCount);
}

export function drawComparisonSummary({ writer, model }: ReportContext): void {
  const summary = model.recordedGradesSummary;
  if (!summary) return;
  writer.roundedFill(LEFT, writer.y - 3, CONTENT_WIDTH, summaryHeight(summary.changed.length), 2, COLOURS.summaryFill);
  writer.reportLine("Résumé de la comparaison", { size: 11, bold: true, colour: COLOURS.brand });
  writer.reportLine(summary.counts, { size: 9, colour: COLOURS.summaryCounts });
  for (const { text } of summary.changed) writer.reportLine(text, { size: 8, colour: COLOURS.shortfall });
  writer.y += 5;
}
