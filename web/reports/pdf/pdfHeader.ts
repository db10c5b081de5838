// The first part of the report: the top band, the header, the keys and, for an exit inspection,
// the summary of its comparison with the entry.

import { listOf, ownerFullName, pairedObservation } from "../../document";
import type { KeyEntry, Observation } from "../../document";
import { comparisonOf, quantityComparison } from "../inspectionViewData";
import { COLOURS, CONTENT_WIDTH, LEFT } from "./pdfWriter";
import { hasShortfall, roomNamed } from "./reportContext";
import type { ReportContext } from "./reportContext";

const orDash = (value: unknown): string => (value == null || value === "" ? "—" : String(value));

export function drawHeader(context: ReportContext): void {
  const { writer, inspection, property } = context;
  writer.doc.setFillColor(COLOURS.brand);
  writer.doc.rect(0, 0, 210, 8, "F");

  writer.reportLine("QUARTELA · OMBRIX", { bold: true, colour: COLOURS.brand });
  writer.y += 3;
  const title = `État des lieux ${inspection.kind === "Entrée" ? "d’entrée" : "de sortie"}`;
  writer.reportLine(title, { size: 18, bold: true, colour: COLOURS.title });
  writer.reportLine(String(property.name ?? ""), { size: 12, bold: true, colour: COLOURS.subdued });
  writer.reportLine(String(property.address ?? ""), { colour: COLOURS.comment });
  writer.y += 2;
  writer.separator();
  writer.y += 7;
  writer.reportLine(`Bailleur : ${ownerFullName(inspection) || "À compléter"}`);
  writer.reportLine(`Locataire : ${inspection.tenant || "À compléter"}`);
  const surface = property.surface ? `${property.surface} m²` : "—";
  writer.reportLine(`Date : ${context.date}    Surface : ${surface}`);
  writer.reportLine(
    `Compteurs — Eau : ${orDash(inspection.waterMeter)}    Électricité : ${orDash(inspection.electricityMeter)}`,
  );
  writer.y += 2;
}

export function drawKeys(context: ReportContext): void {
  const { writer } = context;
  const keys = listOf<KeyEntry>(context.inspection.keys);
  if (keys.length === 0) return;
  writer.reportLine("Clés et badges remis", { bold: true, colour: COLOURS.brand });
  for (const key of keys) {
    let line = `${key.name} : ${key.quantity}`;
    if (key.entryQuantity != null) {
      line += ` · Entrée : ${key.entryQuantity} · ${quantityComparison(key.quantity, key.entryQuantity)}`;
    }
    writer.reportLine(line, { size: 8, colour: hasShortfall(key) ? COLOURS.shortfall : COLOURS.subdued });
  }
  writer.y += 2;
}

/** Height of the summary's background: room for its title, its counts and one line per change. */
export function summaryHeight(changedCount: number): number {
  return Math.max(18, 12 + 6 * changedCount);
}

export function drawComparisonSummary(context: ReportContext): void {
  const { writer, inspection, entry } = context;
  if (inspection.kind !== "Sortie" || !entry) return;
  const observations = listOf<Observation>(inspection.observations);
  // The report compares grades as recorded, confirmed or not.
  const comparisons = observations.map((observation) => comparisonOf(entry, observation, { confirmedOnly: false }));
  const changed = observations.filter((_, index) => comparisons[index] === "changed");
  const unchanged = comparisons.filter((comparison) => comparison === "unchanged").length;

  writer.roundedFill(LEFT, writer.y - 3, CONTENT_WIDTH, summaryHeight(changed.length), 2, COLOURS.summaryFill);
  writer.reportLine("Résumé de la comparaison", { size: 11, bold: true, colour: COLOURS.brand });
  writer.reportLine(`${unchanged} éléments inchangés · ${changed.length} éléments modifiés`, {
    size: 9,
    colour: COLOURS.summaryCounts,
  });
  for (const observation of changed) {
    const roomName = roomNamed(context, observation.roomId)?.name ?? "";
    const entryCondition = pairedObservation(entry, observation)?.condition;
    let line = `${roomName} — ${observation.item} : ${entryCondition} → ${observation.condition}`;
    if (observation.comment) line += ` · ${observation.comment}`;
    writer.reportLine(line, { size: 8, colour: COLOURS.shortfall });
  }
  writer.y += 5;
}
