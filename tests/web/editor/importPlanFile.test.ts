import { describe, expect, it, vi } from "vitest";
import type { RasterizedPlan } from "../../../web/editor/rasterizePlanPdf";

// The renderer itself runs in the real window (tests/e2e/editor.test.mjs); here it answers as told.
let rasterize: () => Promise<RasterizedPlan>;
vi.mock("../../../web/editor/rasterizePlanPdf", async (original) => ({
  ...(await original<typeof import("../../../web/editor/rasterizePlanPdf")>()),
  rasterizePlanPdf: () => rasterize(),
}));

const { importPlanFile, PDF_READ_ERROR } = await import("../../../web/editor/importPlanFile");

function target() {
  const calls: [string, unknown][] = [];
  return {
    calls,
    setPlan: (plan: unknown) => calls.push(["plan", plan]),
    setPlanError: (text: string) => calls.push(["error", text]),
  };
}

const pdfFile = (name: string, type: string) => new File([new Uint8Array([0x25, 0x50, 0x44, 0x46])], name, { type });

describe("importing a PDF plan", () => {
  it("does nothing when the chooser was cancelled", async () => {
    const fields = target();
    await importPlanFile(undefined, fields);
    expect(fields.calls).toEqual([]);
  });

  it("empties the error first, then sets the pages and the file and empties the image field", async () => {
    rasterize = async () => ({ pdfDataUrl: "data:application/pdf;base64,JVBERg==", pages: ["p1", "p2", "p3"] });
    const fields = target();
    await importPlanFile(pdfFile("PLAN.PDF", ""), fields);
    expect(fields.calls).toEqual([
      ["error", ""],
      ["plan", { planDataUrl: "", planPdfDataUrl: "data:application/pdf;base64,JVBERg==", planPages: ["p1", "p2", "p3"] }],
    ]);
  });

  it("sets the PDF error and no plan field when the renderer fails", async () => {
    rasterize = async () => {
      throw new Error("Invalid PDF structure.");
    };
    const fields = target();
    await importPlanFile(pdfFile("scan.png", "application/pdf"), fields);
    expect(fields.calls).toEqual([["error", ""], ["error", PDF_READ_ERROR]]);
  });
});
