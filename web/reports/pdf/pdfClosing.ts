// The end of the report: the signatures, the floor-plan annex with its numbered dots, and the
// footer of every page.

import { isObject } from "../../document";
import type { Signature } from "../../document";
import { dotsOnPage } from "../reportModel";
import { imageFormat } from "./pdfImages";
import { COLOURS, CONTENT_WIDTH, FIRST_BASELINE, FOOTER_BASELINE, LEFT, RIGHT, SECOND_COLUMN } from "./pdfWriter";
import type { ReportContext } from "./reportContext";

const PLAN_HEIGHT = 130;

function drawSignature(context: ReportContext, label: string, signature: Signature | undefined, x: number, y: number): void {
  const { writer, images } = context;
  writer.text(label, x, y, { size: 9, face: "bold", colour: COLOURS.text });
  const dataUrl = isObject(signature) && signature.dataUrl ? String(signature.dataUrl) : "";
  if (dataUrl === "") {
    writer.text("Non signé", x, y + 13, { size: 8, face: "italic", colour: COLOURS.muted });
  } else if (!images.tryDraw(dataUrl, imageFormat(dataUrl), x, y + 2, 70, 22)) {
    writer.text("Signature enregistrée", x, y + 10, { size: 8, colour: COLOURS.text });
  }
}

export function drawSignatures(context: ReportContext): void {
  const { writer, model } = context;
  writer.y += 2;
  writer.breakTest(48);
  writer.separator();
  writer.y += 7;
  writer.reportLine("Signatures", { size: 11, bold: true, colour: COLOURS.brand });
  writer.reportLine(`Date de signature : ${model.date}`, { size: 9, colour: COLOURS.subdued });
  drawSignature(context, "Bailleur", model.signatures.owner, LEFT, writer.y);
  drawSignature(context, "Locataire", model.signatures.tenant, SECOND_COLUMN, writer.y);
}

/** One annex page per plan page, each with the dots and the legend of the photos placed on it. */
export function drawPlanAnnex(context: ReportContext): void {
  const { writer, images, model } = context;
  model.planPages.forEach((page, index) => {
    writer.doc.addPage();
    writer.y = FIRST_BASELINE;
    writer.reportLine(`Annexe — Plan du logement · page ${index + 1}`, { size: 13, bold: true, colour: COLOURS.brand });
    const imageTop = writer.y;
    try {
      images.draw(page, "JPEG", LEFT, imageTop, CONTENT_WIDTH, PLAN_HEIGHT);
    } catch {
      images.draw(page, "PNG", LEFT, imageTop, CONTENT_WIDTH, PLAN_HEIGHT);
    }
    const onPage = dotsOnPage(model.dots, index);
    for (const { photo, dot } of onPage) {
      const position = photo.planPosition!;
      const x = LEFT + position.x * CONTENT_WIDTH;
      const y = imageTop + position.y * PLAN_HEIGHT;
      writer.doc.setFillColor(COLOURS.dot);
      writer.doc.circle(x, y, 3, "F");
      writer.text(String(dot), x, y + 1, { size: 7, face: "bold", colour: COLOURS.white, align: "center" });
    }
    writer.y = imageTop + PLAN_HEIGHT + 8;
    for (const { pdfLabel, dot } of onPage) {
      writer.reportLine(`${dot}. ${pdfLabel}`, { size: 8, colour: COLOURS.subdued });
    }
  });
}

export function drawFooters(context: ReportContext): void {
  const { writer } = context;
  const pageCount = writer.doc.getNumberOfPages();
  for (let page = 1; page <= pageCount; page++) {
    writer.doc.setPage(page);
    const style = { size: 7, colour: COLOURS.footer };
    writer.text("Quartela · Document généré localement", LEFT, FOOTER_BASELINE, style);
    writer.text(`${page}/${pageCount}`, RIGHT, FOOTER_BASELINE, { ...style, align: "right" });
  }
}
