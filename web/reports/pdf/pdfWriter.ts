// The page geometry, colours and drawing primitives of the PDF report: one cursor (the baseline
// y on the current page), the break test and the report line. Lengths in millimetres, font
// sizes in points.

import type { jsPDF } from "jspdf";
import { pdfText } from "./pdfText";

export const LEFT = 18;
export const RIGHT = 192;
export const CONTENT_WIDTH = 174;
export const FIRST_BASELINE = 20;
const BREAK_LIMIT = 278;
const BASELINE_AFTER_BREAK = 18;
export const FOOTER_BASELINE = 289;
export const SECOND_COLUMN = 108;

export const COLOURS = {
  brand: "#315d4d",
  title: "#263c35",
  subdued: "#53675c",
  comment: "#77857b",
  text: "#40544a",
  separator: "#dfe7df",
  shortfall: "#995f4e",
  summaryFill: "#f0f5f0",
  summaryCounts: "#627469",
  roomBand: "#eaf1ec",
  muted: "#89958d",
  dot: "#cf493e",
  white: "#ffffff",
  footer: "#9aa49c",
} as const;

export type Face = "normal" | "bold" | "italic";

export interface TextStyle {
  size: number;
  face?: Face;
  colour?: string;
  align?: "left" | "right" | "center";
}

export class PdfWriter {
  y = FIRST_BASELINE;

  constructor(readonly doc: jsPDF) {}

  /** Moves to a new page when a block of height `need` would reach below the break limit. */
  breakTest(need: number): void {
    if (this.y + need > BREAK_LIMIT) {
      this.doc.addPage();
      this.y = BASELINE_AFTER_BREAK;
    }
  }

  private useStyle({ size, face = "normal", colour = COLOURS.text }: TextStyle): void {
    this.doc.setFont("helvetica", face);
    this.doc.setFontSize(size);
    this.doc.setTextColor(colour);
  }

  /** One text (or a block of lines) with its baseline at y; the cursor does not move. */
  text(text: string | string[], x: number, y: number, style: TextStyle): void {
    this.useStyle(style);
    const printable = Array.isArray(text) ? text : pdfText(text);
    this.doc.text(printable, x, y, style.align && style.align !== "left" ? { align: style.align } : undefined);
  }

  /** A text split into lines that fit the content width at the style's font and size. */
  lines(text: string, style: TextStyle): string[] {
    this.useStyle(style);
    return this.doc.splitTextToSize(pdfText(text, { multiline: true }), CONTENT_WIDTH) as string[];
  }

  /** A line of text at the left margin after a break test; the cursor moves by 0.48 × size + 2. */
  reportLine(text: string, { size = 10, colour = COLOURS.text, bold = false }: { size?: number; colour?: string; bold?: boolean } = {}): void {
    this.breakTest(7);
    this.text(text, LEFT, this.y, { size, colour, face: bold ? "bold" : "normal" });
    this.y += 0.48 * size + 2;
  }

  /** A separator line across the content width at the cursor. */
  separator(): void {
    this.doc.setDrawColor(COLOURS.separator);
    this.doc.line(LEFT, this.y, RIGHT, this.y);
  }

  /** A filled rounded rectangle, both corner radii `radius`. */
  roundedFill(x: number, y: number, width: number, height: number, radius: number, colour: string): void {
    this.doc.setFillColor(colour);
    this.doc.roundedRect(x, y, width, height, radius, radius, "F");
  }
}
