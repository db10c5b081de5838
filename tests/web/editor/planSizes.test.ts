import { describe, expect, it } from "vitest";
import { isPdfFile } from "../../../web/editor/importPlanFile";
import { pdfCanvasSize, pdfPageScale, scaledImageSize } from "../../../web/editor/planSizes";

describe("image plan size", () => {
  it.each([
    [3600, 2400, 1800, 1200],
    [2400, 3600, 1200, 1800],
    [800, 600, 800, 600],
    [1800, 1800, 1800, 1800],
    [1801, 1000, 1800, 999],
    [1, 5000, 1, 1800],
  ])("%d × %d becomes %d × %d", (width, height, expectedWidth, expectedHeight) => {
    expect(scaledImageSize(width, height)).toEqual({ width: expectedWidth, height: expectedHeight });
  });
});

describe("PDF page drawing", () => {
  const drawn = (width: number, height: number) => {
    const scale = pdfPageScale(width);
    return pdfCanvasSize(width * scale, height * scale);
  };

  it("draws an A4 portrait page at 1.5 on 893 × 1263 pixels", () => {
    expect(pdfPageScale(595)).toBe(1.5);
    expect(drawn(595, 842)).toEqual({ width: 893, height: 1263 });
  });

  it("draws a wide page at most 1400 pixels wide", () => {
    expect(drawn(1190, 842)).toEqual({ width: 1400, height: 991 });
    expect(drawn(3370, 2384).width).toBe(1400);
    expect(drawn(1000, 1000)).toEqual({ width: 1400, height: 1400 });
  });
});

describe("which files are PDFs", () => {
  it.each([
    ["plan.pdf", "application/pdf", true],
    ["PLAN.PDF", "", true],
    ["photo.jpg.pdf", "image/jpeg", true],
    ["plan", "application/pdf", true],
    ["plan.png", "image/png", false],
    ["notes.txt", "text/plain", false],
    ["plan.pdf.png", "", false],
  ])("%s (%j): %s", (name, type, expected) => {
    expect(isPdfFile({ name, type })).toBe(expected);
  });
});
