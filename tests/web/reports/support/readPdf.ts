// Reads a produced PDF back: the texts with their positions (millimetres from the page's top-left
// corner) and fills through pdf.js, the plain text through pdftotext.

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { getDocument, OPS } from "pdfjs-dist/legacy/build/pdf.mjs";
import type { jsPDF } from "jspdf";

const MM_PER_PT = 25.4 / 72;
const PAGE_HEIGHT_PT = 841.89;

export interface PlacedText {
  str: string;
  x: number;
  right: number;
  y: number;
  size: number;
}

export interface Fill {
  colour: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface ReadPage {
  texts: PlacedText[];
  fills: Fill[];
  images: number;
}

const round = (value: number) => Math.round(value * 1000) / 1000;

export async function readPdf(doc: jsPDF): Promise<{ pages: ReadPage[]; plainText: string; bytes: Uint8Array }> {
  const bytes = new Uint8Array(doc.output("arraybuffer"));
  const pdf = await getDocument({
    data: bytes.slice(),
    standardFontDataUrl: resolve("node_modules/pdfjs-dist/standard_fonts") + "/",
    verbosity: 0,
  }).promise;
  const pages: ReadPage[] = [];
  for (let number = 1; number <= pdf.numPages; number++) {
    const page = await pdf.getPage(number);
    const content = await page.getTextContent();
    const texts = content.items
      .filter((item) => "str" in item && item.str.trim() !== "")
      .map((item) => {
        const { str, transform, width } = item as { str: string; transform: number[]; width: number };
        return {
          str,
          x: round(transform[4] * MM_PER_PT),
          right: round((transform[4] + width) * MM_PER_PT),
          y: round((PAGE_HEIGHT_PT - transform[5]) * MM_PER_PT),
          size: transform[0],
        };
      });
    const operators = await page.getOperatorList();
    const fills: Fill[] = [];
    let colour = "";
    let images = 0;
    operators.fnArray.forEach((fn, index) => {
      const args = operators.argsArray[index];
      if (fn === OPS.setFillRGBColor) colour = args[0];
      if (fn === OPS.paintImageXObject) images++;
      if (fn === OPS.constructPath && args[0] !== OPS.stroke) {
        const [minX, minY, maxX, maxY] = Object.values(args[2] as Record<string, number>);
        fills.push({
          colour,
          x: round(minX * MM_PER_PT),
          y: round((PAGE_HEIGHT_PT - maxY) * MM_PER_PT),
          width: round((maxX - minX) * MM_PER_PT),
          height: round((maxY - minY) * MM_PER_PT),
        });
      }
    });
    pages.push({ texts, fills, images });
  }
  const folder = mkdtempSync(join(tmpdir(), "quartela-pdf-"));
  try {
    writeFileSync(join(folder, "report.pdf"), bytes);
    const plainText = execFileSync("pdftotext", ["-enc", "UTF-8", join(folder, "report.pdf"), "-"], { encoding: "utf8" });
    return { pages, plainText, bytes };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/**
 * The page's texts joined by baseline: pdf.js may cut one drawn text in pieces at wide blanks;
 * the pieces are joined by one blank, in x order.
 */
export function lines(page: ReadPage): PlacedText[] {
  const byBaseline = new Map<number, PlacedText[]>();
  for (const text of page.texts) {
    const key = Math.round(text.y * 100);
    byBaseline.set(key, [...(byBaseline.get(key) ?? []), text]);
  }
  return [...byBaseline.values()].map((pieces) => {
    const sorted = pieces.sort((a, b) => a.x - b.x);
    return { ...sorted[0], str: sorted.map((piece) => piece.str.trim()).join(" "), right: sorted[sorted.length - 1].right };
  });
}

/** The texts of a page that start with `prefix`. */
export function textsStarting(page: ReadPage, prefix: string): PlacedText[] {
  return page.texts.filter((text) => text.str.startsWith(prefix));
}
