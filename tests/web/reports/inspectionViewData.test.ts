import { describe, expect, it } from "vitest";
import { inspectionViewData } from "../../../web/reports/inspectionViewData";
import { dwelling, entryInspection, exitInspection, PROPERTY_ID } from "./support/fixtures";

const documentWith = (...inspections: ReturnType<typeof entryInspection>[]) => ({
  properties: [dwelling({ name: "Nom actuel" })],
  inspections,
});

describe("inspectionViewData", () => {
  it("compares an exit with its entry: unchanged, changed, unchecked, unconfirmed and unmatched elements", () => {
    const exit = exitInspection();
    const view = inspectionViewData(exit, documentWith(exit, entryInspection()));
    expect(view.comparedEntry?.id).toBe(entryInspection().id);
    // Only Cuisine/Murs changed; Cuisine/Sol is the one unchanged element.
    expect(view.changedObservations.map((o) => o.id)).toEqual(["x2"]);
    expect(view.unchangedCount).toBe(1);
    expect(view.keyDifferences.map((k) => k.id)).toEqual(["k1", "k2"]);
    expect(view.inventoryDifferences.map((l) => l.id)).toEqual(["i1"]);
    expect(view.photoCount).toBe(3);
  });

  it("numbers placed photos over observations, then water and electricity meters, across plan pages", () => {
    const exit = exitInspection();
    const view = inspectionViewData(exit, documentWith(exit));
    expect(view.planPhotos.map(({ photo, label }) => [photo.id, label, photo.planPosition?.page])).toEqual([
      ["p1", "Sol · Cuisine", 0],
      ["p3", "Sol · Chambre", 1],
      ["m1", "Compteur eau", 0],
    ]);
  });

  it("labels a placed photo of an observation whose room is not in the inspection with nothing after the dot", () => {
    const exit = exitInspection({ rooms: [] });
    expect(inspectionViewData(exit, documentWith(exit)).planPhotos[0].label).toBe("Sol · ");
  });

  it.each([
    ["entry not in the document", exitInspection(), [] as string[]],
    ["no comparedTo", exitInspection({ comparedTo: undefined }), [entryInspection().id]],
  ])("a Sortie with %s compares nothing but keeps its own quantity differences", (_, exit, others) => {
    const view = inspectionViewData(exit, { properties: [], inspections: others.map(() => entryInspection()) });
    expect(view.comparedEntry).toBeUndefined();
    expect([view.changedObservations.length, view.unchangedCount]).toEqual([0, 0]);
    expect(view.keyDifferences).toHaveLength(2);
    expect(view.inventoryDifferences).toHaveLength(1);
  });

  it("an Entrée lists no key or inventory differences, even with entry quantities", () => {
    const entry = entryInspection({ keys: exitInspection().keys, inventoryObservations: exitInspection().inventoryObservations });
    const view = inspectionViewData(entry, documentWith(entry));
    expect([view.keyDifferences, view.inventoryDifferences]).toEqual([[], []]);
  });

  it("reads the dwelling from the document, else from the inspection's snapshot", () => {
    const exit = exitInspection();
    expect(inspectionViewData(exit, documentWith(exit)).reportProperty?.name).toBe("Nom actuel");
    expect(inspectionViewData(exit, { properties: [], inspections: [exit] }).reportProperty?.id).toBe(PROPERTY_ID);
    expect(inspectionViewData(exit, { properties: [], inspections: [exit] }).reportProperty?.name).toBe("Appartement Gambetta");
  });

  it.each([
    ["finished and signed by both", {}, true],
    ["a draft", { status: "Brouillon" }, false],
    ["finished without the tenant's signature", { signatures: { owner: { name: "A", dataUrl: "" } } }, false],
  ])("pdfReady: %s", (_, extra, ready) => {
    const exit = exitInspection(extra);
    expect(inspectionViewData(exit, documentWith(exit)).pdfReady).toBe(ready);
  });
});
