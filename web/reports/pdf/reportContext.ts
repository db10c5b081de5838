// What every section of the PDF report reads: the writer, the images, the three inputs and the
// numbered plan photos.

import { formatCalendarDate, listOf } from "../../document";
import type { Inspection, Photo, Property, Room } from "../../document";
import { dotNumber, placedPhotos } from "../inspectionViewData";
import type { PlanPhotoEntry } from "../inspectionViewData";
import type { ReportImages } from "./pdfImages";
import type { PdfWriter } from "./pdfWriter";

export interface ReportContext {
  writer: PdfWriter;
  images: ReportImages;
  inspection: Inspection;
  property: Property;
  entry: Inspection | undefined;
  /** Placed photos in dot order, labelled room first ("Cuisine · Sol"). */
  numbered: PlanPhotoEntry[];
  /** The inspection's date in the report's date form. */
  date: string;
}

export function reportContext(
  writer: PdfWriter,
  images: ReportImages,
  inspection: Inspection,
  property: Property,
  entry: Inspection | undefined,
): ReportContext {
  const numbered = placedPhotos(
    inspection,
    (observation, room) => `${room ? room.name : "Pièce"} · ${observation.item}`,
    { water: "Compteur eau", electricity: "Compteur électricité" },
  );
  return { writer, images, inspection, property, entry, numbered, date: formatCalendarDate(String(inspection.date ?? "")) };
}

export function roomNamed(context: ReportContext, roomId: unknown): Room | undefined {
  return listOf<Room>(context.inspection.rooms).find((room) => room.id === roomId);
}

export function dotOf(context: ReportContext, photo: Photo): number | undefined {
  return dotNumber(context.numbered, photo);
}

/** A line with an entry quantity above its quantity is drawn in the shortfall colour. */
export function hasShortfall(line: { quantity: number; entryQuantity?: number }): boolean {
  return line.entryQuantity != null && line.quantity < line.entryQuantity;
}
