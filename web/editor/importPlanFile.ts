// The plan section's import: a PDF becomes one JPEG per page, an image one scaled JPEG. A failed
// import leaves every plan field as it was and says why.

import { canvasToJpeg, rasterizePlanPdf } from "./rasterizePlanPdf";
import { readFileAsDataUrl } from "./readFileAsDataUrl";
import { scaledImageSize } from "./planSizes";
import type { PlanFields } from "./workingCopy";

export const PDF_READ_ERROR = "Impossible de lire ce PDF. Essayez un autre fichier.";
const IMAGE_READ_ERROR = "Impossible de lire cette image.";

/** Where an import puts its result: the whole plan fields, or the plan error. */
export interface PlanImportTarget {
  setPlan(plan: PlanFields): void;
  setPlanError(text: string): void;
}

/** A PDF by its reported type, or by its name ending in ".pdf" in any letter case. */
export function isPdfFile(file: Pick<File, "type" | "name">): boolean {
  return file.type === "application/pdf" || file.name.toLowerCase().endsWith(".pdf");
}

function decodeImage(dataUrl: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("image not decoded"));
    image.src = dataUrl;
  });
}

/** An image file as a JPEG of at most 1800 pixels on its longest side. */
async function scaleImagePlan(file: Blob): Promise<string> {
  const image = await decodeImage(await readFileAsDataUrl(file));
  const size = scaledImageSize(image.naturalWidth, image.naturalHeight);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("no 2D context");
  context.drawImage(image, 0, 0, size.width, size.height);
  return canvasToJpeg(canvas);
}

/** Imports the chosen file into the plan fields; without a file (chooser cancelled) nothing happens. */
export async function importPlanFile(file: File | null | undefined, target: PlanImportTarget): Promise<void> {
  if (!file) return;
  target.setPlanError("");
  if (isPdfFile(file)) {
    try {
      const plan = await rasterizePlanPdf(file);
      target.setPlan({ planDataUrl: "", planPdfDataUrl: plan.pdfDataUrl, planPages: plan.pages });
    } catch {
      target.setPlanError(PDF_READ_ERROR);
    }
    return;
  }
  try {
    const jpeg = await scaleImagePlan(file);
    target.setPlan({ planDataUrl: jpeg, planPdfDataUrl: "", planPages: [jpeg] });
  } catch {
    target.setPlanError(IMAGE_READ_ERROR);
  }
}
