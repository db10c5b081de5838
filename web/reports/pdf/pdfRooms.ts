// The body of the report: every room with its elements, grades, comments, photos and furnished
// inventory, then the meter photos.

import { listOf, pairedObservation, photoCaption } from "../../document";
import type { InventoryObservation, Observation, Photo, Room } from "../../document";
import { meterPhotoList, quantityComparison } from "../inspectionViewData";
import { imageFormat } from "./pdfImages";
import { COLOURS, CONTENT_WIDTH, LEFT, RIGHT } from "./pdfWriter";
import { dotOf, hasShortfall, roomNamed } from "./reportContext";
import type { ReportContext } from "./reportContext";

const GRADE_COLOURS: Readonly<Record<string, string>> = {
  Neuf: "#27935b",
  "Très bon": "#27935b",
  Bon: "#82a83c",
  Moyen: "#e99529",
  Dégradé: "#cf493e",
};

export function gradeColour(condition: string): string {
  return Object.hasOwn(GRADE_COLOURS, condition) ? GRADE_COLOURS[condition] : COLOURS.muted;
}

/** One photo a row: the image (or its fallback line), then its caption. */
function drawPhoto(context: ReportContext, photo: Photo, fallback: string, captionSuffix: string): void {
  const { writer, images } = context;
  writer.breakTest(50);
  const dataUrl = String(photo.dataUrl ?? "");
  if (images.tryDraw(dataUrl, imageFormat(dataUrl), LEFT, writer.y, 58, 39)) {
    writer.y += 42;
  } else {
    writer.reportLine(fallback, { size: 8, colour: COLOURS.muted });
  }
  const style = { size: 7, colour: COLOURS.muted };
  const lines = writer.lines(photoCaption(photo) + captionSuffix, style);
  writer.breakTest(3 * lines.length + 3);
  writer.text(lines, LEFT, writer.y, style);
  writer.y += 3 * lines.length + 2;
}

/** Where an observation photo's dot sits, for its caption. */
function placeName(context: ReportContext, photo: Photo): string {
  const roomId = photo.planPosition?.roomId;
  if (roomId === "compteurs") return "Compteurs";
  return roomNamed(context, roomId)?.name ?? "emplacement indiqué";
}

function drawObservation(context: ReportContext, observation: Observation): void {
  const { writer, inspection, entry } = context;
  const photos = listOf<Photo>(observation.photos);
  writer.breakTest(photos.length > 0 ? 53 : 10);
  writer.text(String(observation.item ?? ""), LEFT, writer.y, { size: 9, face: "bold", colour: COLOURS.text });
  const condition = String(observation.condition ?? "");
  writer.text(condition, RIGHT, writer.y, { size: 9, colour: gradeColour(condition), align: "right" });
  writer.y += 5;

  const match = inspection.kind === "Sortie" && entry ? pairedObservation(entry, observation) : undefined;
  if (match) writer.reportLine(`État d’entrée : ${match.condition}`, { size: 8, colour: COLOURS.muted });

  if (observation.comment) {
    const style = { size: 8, colour: COLOURS.comment };
    const lines = writer.lines(String(observation.comment), style);
    writer.breakTest(4 * lines.length + 2);
    writer.text(lines, LEFT, writer.y, style);
    writer.y += 4 * lines.length + 1;
  }

  for (const photo of photos) {
    const dot = dotOf(context, photo);
    const suffix = dot === undefined ? "" : ` · Pastille ${dot} sur le plan (${placeName(context, photo)})`;
    drawPhoto(context, photo, "Photo jointe (aperçu indisponible)", suffix);
  }
  writer.y += 2;
}

function drawRoomInventory(context: ReportContext, room: Room): void {
  const { writer, inspection } = context;
  const lines = listOf<InventoryObservation>(inspection.inventoryObservations).filter((line) => line.roomId === room.id);
  if (lines.length === 0) return;
  writer.reportLine("Inventaire meublé", { size: 9, bold: true, colour: COLOURS.brand });
  for (const line of lines) {
    let text = `${line.name} : ${line.quantity}`;
    if (inspection.kind === "Sortie" && line.entryQuantity != null) {
      text += ` · Entrée : ${line.entryQuantity} · ${quantityComparison(line.quantity, line.entryQuantity)}`;
    }
    if (line.comment) text += ` · ${line.comment}`;
    writer.reportLine(text, { size: 8, colour: hasShortfall(line) ? COLOURS.shortfall : COLOURS.subdued });
  }
}

export function drawRooms(context: ReportContext): void {
  const { writer, inspection } = context;
  const observations = listOf<Observation>(inspection.observations);
  for (const room of listOf<Room>(inspection.rooms)) {
    writer.breakTest(13);
    writer.roundedFill(LEFT, writer.y - 4, CONTENT_WIDTH, 9, 1.5, COLOURS.roomBand);
    writer.reportLine(String(room.name ?? ""), { size: 11, bold: true, colour: COLOURS.brand });
    writer.y += 1;
    for (const observation of observations) {
      if (observation.roomId === room.id) drawObservation(context, observation);
    }
    drawRoomInventory(context, room);
    writer.y += 3;
  }
}

const METERS = [
  { key: "water", title: "Compteur d’eau" },
  { key: "electricity", title: "Compteur d’électricité" },
] as const;

export function drawMeterPhotos(context: ReportContext): void {
  const { writer, inspection } = context;
  for (const meter of METERS) {
    const photos = meterPhotoList(inspection, meter.key);
    if (photos.length === 0) continue;
    writer.breakTest(48);
    writer.reportLine(meter.title, { size: 9, bold: true, colour: COLOURS.brand });
    for (const photo of photos) {
      const dot = dotOf(context, photo);
      const suffix = dot === undefined ? "" : ` · Pastille ${dot} sur le plan : Compteurs`;
      drawPhoto(context, photo, "Photo de compteur jointe (aperçu indisponible)", suffix);
    }
  }
}
