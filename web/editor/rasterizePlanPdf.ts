// Turns a PDF plan into one JPEG image per page with pdf.js. The renderer and its worker are
// separate assets, fetched at the first PDF import and never at start; the document is parsed
// in the worker, and each page is drawn here on a fresh canvas.

import { dataUrlBytes } from "../app/dataUrlBytes";
import { readFileAsDataUrl } from "./readFileAsDataUrl";
import { PLAN_JPEG_QUALITY, pdfCanvasSize, pdfPageScale } from "./planSizes";

type PdfRenderer = typeof import("pdfjs-dist");

/** The result of `rasterizePlanPdf`: the file itself and its pages, in page order. */
export interface RasterizedPlan {
  pdfDataUrl: string;
  pages: string[];
}

/** Where the renderer's on-demand data (character maps, standard fonts, image decoders) is served. */
const RENDERER_DATA = "/assets/pdfjs/";

let renderer: Promise<PdfRenderer> | undefined;

/** Loads pdf.js and its worker's address together, once; a failed load is tried again next time. */
function loadPdfRenderer(): Promise<PdfRenderer> {
  renderer ??= Promise.all([import("pdfjs-dist"), import("pdfjs-dist/build/pdf.worker.min.mjs?url")]).then(
    ([pdfjs, worker]) => {
      pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
      return pdfjs;
    },
    (error: unknown) => {
      renderer = undefined;
      throw error;
    },
  );
  return renderer;
}

/** A canvas as a JPEG data URL; a canvas the web view cannot encode (too large) is a failure. */
export function canvasToJpeg(canvas: HTMLCanvasElement): string {
  const jpeg = canvas.toDataURL("image/jpeg", PLAN_JPEG_QUALITY);
  if (!jpeg.startsWith("data:image/jpeg")) throw new Error("canvas of " + canvas.width + " × " + canvas.height + " not encoded");
  return jpeg;
}

/** Every page of a PDF file as a JPEG, one page after the other; any failure fails the whole call. */
export async function rasterizePlanPdf(file: Blob): Promise<RasterizedPlan> {
  const pdfjs = await loadPdfRenderer();
  const pdfDataUrl = await readFileAsDataUrl(file);
  const loadingTask = pdfjs.getDocument({
    // The reader's data URL is base64; anything else is an empty file, which the renderer refuses.
    data: dataUrlBytes(pdfDataUrl) ?? new Uint8Array(),
    cMapUrl: RENDERER_DATA + "cmaps/",
    standardFontDataUrl: RENDERER_DATA + "standard_fonts/",
    wasmUrl: RENDERER_DATA + "wasm/",
  });
  try {
    const pdf = await loadingTask.promise;
    const pages: string[] = [];
    for (let pageNumber = 1; pageNumber <= pdf.numPages; pageNumber++) {
      const page = await pdf.getPage(pageNumber);
      const viewport = page.getViewport({ scale: pdfPageScale(page.getViewport({ scale: 1 }).width) });
      const size = pdfCanvasSize(viewport.width, viewport.height);
      const canvas = document.createElement("canvas");
      canvas.width = size.width;
      canvas.height = size.height;
      await page.render({ canvas, viewport }).promise;
      pages.push(canvasToJpeg(canvas));
      page.cleanup();
      // Let the web view drop the bitmap now rather than at the next collection.
      canvas.width = 0;
      canvas.height = 0;
    }
    return { pdfDataUrl, pages };
  } finally {
    await loadingTask.destroy();
  }
}
