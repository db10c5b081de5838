import { describe, expect, it } from "vitest";
import { ensureInspectionPdf, exportInspectionPdf, pdfFileName } from "../../../web/reports/exportInspectionPdf";
import { dwelling, entryInspection, exitInspection } from "./support/fixtures";
import { fakeApp } from "./support/fakeApp";

const savedPath = (name: string) => `/home/u/Téléchargements/${name}`;

describe("exportInspectionPdf", () => {
  it("builds the PDF once, stores it in the inspection, saves it and shows the path", async () => {
    const exit = exitInspection();
    const other = entryInspection();
    const fake = fakeApp({
      document: { properties: [dwelling()], inspections: [other, exit] },
      current: exit,
      host: { save_inspection_pdf: (args: Record<string, unknown>) => savedPath(String(args.filename)) },
    });
    await exportInspectionPdf(fake.app);
    const [call] = fake.calls;
    expect(call.args.filename).toBe("Quartela-sortie-2025-07-01-bbbbbbbb.pdf");
    expect(String(call.args.dataUri)).toMatch(/^data:application\/pdf;filename=generated\.pdf;base64,JVBERi0/);
    const stored = fake.app.documentRef.current.inspections[0];
    expect(stored).toMatchObject({ id: exit.id, pdfDataUri: call.args.dataUri });
    expect(stored.pdfGeneratedAt).toBe(stored.updatedAt);
    expect(stored.updatedAt > exit.updatedAt).toBe(true);
    expect(fake.current).toBe(stored);
    expect(fake.notices).toEqual([
      { text: "PDF enregistré dans Téléchargements : " + savedPath("Quartela-sortie-2025-07-01-bbbbbbbb.pdf"), displayMs: 5000 },
    ]);

    // The second export hands the stored PDF over again: nothing built, nothing saved.
    const savesBefore = fake.saved.length;
    await exportInspectionPdf(fake.app);
    expect(fake.calls[1].args.dataUri).toBe(call.args.dataUri);
    expect(fake.saved.length).toBe(savesBefore);
    expect(fake.app.documentRef.current.inspections[0].updatedAt).toBe(stored.updatedAt);
  });

  it.each([
    ["a draft", exitInspection({ status: "Brouillon" })],
    ["a missing signature", exitInspection({ signatures: { owner: entryInspection().signatures.owner } })],
    ["no dwelling", exitInspection({ propertySnapshot: undefined as never })],
  ])("does nothing for %s", async (_, inspection) => {
    const fake = fakeApp({ document: { properties: [], inspections: [inspection] }, current: inspection });
    await exportInspectionPdf(fake.app);
    expect([fake.calls, fake.saved, fake.notices]).toEqual([[], [], []]);
  });

  it.each([
    ["the host's text", { host: { save_inspection_pdf: () => Promise.reject("Écriture du PDF impossible : Permission denied (os error 13)") } }, "Écriture du PDF impossible : Permission denied (os error 13)", true],
    ["the store's text", { saveFails: new Error("Enregistrement refusé") }, "Enregistrement refusé", false],
    ["no text", { host: { save_inspection_pdf: () => Promise.reject(null) } }, "erreur inconnue", true],
  ])("reports a failure with %s; the PDF stays stored only when the save succeeded", async (_, options, text, stored) => {
    const exit = exitInspection();
    const fake = fakeApp({ document: { properties: [dwelling()], inspections: [exit] }, current: exit, ...options });
    await exportInspectionPdf(fake.app);
    expect(fake.notices).toEqual([{ text: `Impossible de récupérer le PDF : ${text}`, displayMs: 5000 }]);
    expect(Boolean(fake.current?.pdfDataUri)).toBe(stored);
  });

  it("keeps a fold made current while the stored PDF was being saved", async () => {
    const exit = exitInspection();
    const fake = fakeApp({ document: { properties: [dwelling()], inspections: [exit] }, current: exit });
    const folded = entryInspection({ id: "folded-meanwhile" });
    const upsert = fake.app.store.upsertInspection;
    fake.app.store.upsertInspection = async (document, inspection) => {
      const updated = await upsert(document, inspection);
      const ref = fake.app.documentRef;
      ref.current = { ...ref.current, inspections: [folded, ...ref.current.inspections] };
      return updated;
    };
    await ensureInspectionPdf(fake.app, exit, dwelling(), undefined);
    const shown = fake.app.documentRef.current;
    expect(shown.inspections.map((inspection) => inspection.id)).toEqual([exit.id, folded.id]);
    expect(shown.inspections[0].pdfDataUri).toMatch(/^data:application\/pdf/);
    expect(fake.saved.at(-1)).toBe(shown);
  });

  it("a plan page that cannot be embedded fails the build and stores nothing", async () => {
    const exit = exitInspection();
    const fake = fakeApp({ document: { properties: [dwelling({ planPages: ["data:image/png;base64,AAAA"] })], inspections: [exit] }, current: exit });
    await exportInspectionPdf(fake.app);
    expect(fake.notices[0].text).toMatch(/^Impossible de récupérer le PDF : ./);
    expect([fake.saved, fake.calls]).toEqual([[], []]);
  });
});

describe("ensureInspectionPdf", () => {
  it("returns a stored PDF unchanged and leaves another open inspection alone", async () => {
    const exit = exitInspection({ pdfDataUri: "data:application/pdf;base64,AAAA" });
    const fake = fakeApp({ document: { properties: [], inspections: [exit] }, current: entryInspection() });
    expect(await ensureInspectionPdf(fake.app, exit, dwelling(), undefined)).toBe(exit.pdfDataUri);
    expect([fake.saved, fake.current?.id]).toEqual([[], entryInspection().id]);
  });
});

it("pdfFileName: kind in lower case, date, the first 8 characters of the id", () => {
  expect(pdfFileName({ kind: "Entrée", date: "2025-01-15", id: "3f2a9c1e-aaaa-4bbb-8ccc-000000000000" })).toBe(
    "Quartela-entrée-2025-01-15-3f2a9c1e.pdf",
  );
});
