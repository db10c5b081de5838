// The size rules of plan pages: how large an image plan and a PDF page are drawn.

export const PLAN_IMAGE_MAX_SIDE = 1800;
export const PLAN_PDF_MAX_SCALE = 1.5;
export const PLAN_PDF_MAX_WIDTH = 1400;
export const PLAN_JPEG_QUALITY = 0.78;

export interface PixelSize {
  width: number;
  height: number;
}

/** An image plan's drawn size: its longest side at most 1800 pixels, never enlarged. */
export function scaledImageSize(naturalWidth: number, naturalHeight: number): PixelSize {
  const scale = Math.min(1, PLAN_IMAGE_MAX_SIDE / Math.max(naturalWidth, naturalHeight));
  // A sliver of an image (1 × 5000) would round to no pixel at all and encode as "data:,".
  return {
    width: Math.max(1, Math.round(naturalWidth * scale)),
    height: Math.max(1, Math.round(naturalHeight * scale)),
  };
}

/** The scale at which a PDF page of this width (PDF units, rotation applied) is drawn. */
export function pdfPageScale(unscaledWidth: number): number {
  return Math.min(PLAN_PDF_MAX_SCALE, PLAN_PDF_MAX_WIDTH / unscaledWidth);
}

/** The canvas for a page viewport: its size rounded up to whole pixels. */
export function pdfCanvasSize(viewportWidth: number, viewportHeight: number): PixelSize {
  // Products such as 1190 × (1400 / 1190) may land a hair above the whole number.
  const roundUp = (value: number) => Math.ceil(value - 1e-7);
  return { width: roundUp(viewportWidth), height: roundUp(viewportHeight) };
}
