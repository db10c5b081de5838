// The body of the report: every room with its elements, grades, comments, photos and furnished
// inventory, then the meter photos.

import type { ReportObservation, ReportPhoto, ReportRoom } from "../reportModel";
import { imageFormat } from "./pdfImages";
import { COLOURS, CONTENT_WIDTH, LEFT, RIGHT } from "./pdfWriter";
import { quantityColour, quantityText } from "./reportContext";
import type { ReportContext } from "./reportContext";

/** One photo a row: the image (or its fallback line), then its caption. */
function drawPhoto(context: ReportContext, { photo, caption }: ReportPhoto, fallback: string, captionSuffix: string): void {
  const { writer, images } = context;
  writer.breakTest(50);
  const dataUrl = String(photo.dataUrl ?? "");
  if (images.tryDraw(dataUrl, imageFormat(dataUrl), LEFT, writer.y, 58, 39)) {
    writer.y += 42;
  } else {
    writer.reportLine(fallback, { size: 8, colour: COLOURS.muted });
  }
  const style = { size: 7, colour: COLOURS.muted };
  const lines = writer.lines(caption + captionSuffix, style);
  writer.breakTest(3 * lines.length + 3);
  writer.text(lines, LEFT, writer.y, style);
  writer.y += 3 * lines.length + 2;
}

function drawObservation(context: ReportContext, observation: ReportObservation): void {
  const { writer } = context;
  writer.breakTest(observation.photos.length > 0 ? 53 : 10);
  writer.text(observation.item, LEFT, writer.y, { size: 9, face: "bold", colour: COLOURS.text });
  writer.text(observation.condition, RIGHT, writer.y, { size: 9, colour: observation.grade.colour, align: "right" });
  writer.y += 5;

  if (observation.entryObservation) {
    writer.reportLine(`État d’entrée : ${observation.entryObservation.condition}`, { size: 8, colour: COLOURS.muted });
  }

  if (observation.comment) {
    const style = { size: 8, colour: COLOURS.comment };
    const lines = writer.lines(observation.comment, style);
    writer.breakTest(4 * lines.length + 2);
    writer.text(lines, LEFT, writer.y, style);
    writer.y += 4 * lines.length + 1;
  }

  for (const photo of observation.photos) {
    const suffix = photo.dot === undefined ? "" : ` · Pastille ${photo.dot} sur le plan (${photo.place})`;
    drawPhoto(context, photo, "Photo jointe (aperçu indisponible)", suffix);
  }
  writer.y += 2;
}

function drawRoomInventory({ writer }: ReportContext, room: ReportRoom): void {
  if (room.inventory.length === 0) return;
  writer.reportLine("Inventaire meublé", { size: 9, bold: true, colour: COLOURS.brand });
  for (const line of room.inventory) {
    const text = line.comment ? `${quantityText(line)} · ${line.comment}` : quantityText(line);
    writer.reportLine(text, { size: 8, colour: quantityColour(line) });
  }
}

export function drawRooms(context: ReportContext): void {
  const { writer, model } = context;
  for (const room of model.rooms) {
    writer.breakTest(13);
    writer.roundedFill(LEFT, writer.y - 4, CONTENT_WIDTH, 9, 1.5, COLOURS.roomBand);
    writer.reportLine(room.name, { size: 11, bold: true, colour: COLOURS.brand });
    writer.y += 1;
    for (const observation of room.observations) drawObservation(context, observation);
    drawRoomInventory(context, room);
    writer.y += 3;
  }
}

export function drawMeterPhotos(context: ReportContext): void {
  const { writer, model } = context;
  for (const meter of model.meterPhotos) {
    writer.breakTest(48);
    writer.reportLine(meter.title, { size: 9, bold: true, colour: COLOURS.brand });
    for (const photo of meter.photos) {
      const suffix = photo.dot === undefined ? "" : ` · Pastille ${photo.dot} sur le plan : Compteurs`;
      drawPhoto(context, photo, "Photo de compteur jointe (aperçu indisponible)", suffix);
    }
  }
}
