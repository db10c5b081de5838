import { describe, expect, it } from "vitest";
import type { Inspection, InventoryObservation, KeyEntry } from "../../../web/document/records";
import { dotsOnPage, gradeLook, inspectionViewData, reportModel } from "../../../web/reports/reportModel";
import { BEDROOM, dwelling, entryInspection, exitInspection, KITCHEN, observation, photo } from "./support/fixtures";

const documentWith = (...inspections: Inspection[]) => ({ properties: [dwelling({ name: "Nom actuel" })], inspections });

/** The model with the fixtures' entry inspection; `withEntry` false leaves a "Sortie" without it. */
const modelOf = (inspection: Inspection, withEntry = true) => reportModel(inspection, dwelling(), withEntry ? entryInspection() : undefined);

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

  it("numbers placed photos over observations, then water and electricity meters, labelled element first", () => {
    const exit = exitInspection({ rooms: [{ id: BEDROOM, name: "Chambre", items: [] }] });
    const view = inspectionViewData(exit, documentWith(exit));
    expect(view.planPhotos.map(({ photo, label }) => [photo.id, label])).toEqual([
      ["p1", "Sol · "],
      ["p3", "Sol · Chambre"],
      ["m1", "Compteur eau"],
    ]);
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

  it.each([
    ["the document's dwelling", documentWith(), {}, "Nom actuel"],
    ["the snapshot of a deleted dwelling", { properties: [], inspections: [] }, {}, "Appartement Gambetta"],
    ["none without a snapshot", { properties: [], inspections: [] }, { propertySnapshot: "gone" as never }, undefined],
  ])("reads %s", (_, document, extra, name) => {
    expect(inspectionViewData(exitInspection(extra), document).reportProperty?.name).toBe(name);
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

describe("reportModel", () => {
  it.each([
    ["Entrée", "État des lieux d’entrée"],
    ["Sortie", "État des lieux de sortie"],
  ])("titles a %s", (kind, title) => {
    expect(modelOf(exitInspection({ kind })).title).toBe(title);
  });

  it.each([
    ["both names", { ownerFirstName: "Alex", ownerLastName: "Durand" }, "Alex Durand"],
    ["a last name alone", { ownerFirstName: "", ownerLastName: "Durand" }, "Durand"],
    ["no name", { ownerFirstName: undefined, ownerLastName: "" }, "À compléter"],
  ])("names the landlord from %s", (_, extra, owner) => {
    expect(modelOf(entryInspection(extra)).owner).toBe(owner);
  });

  it("writes the facts, with their fallbacks", () => {
    const finished = reportModel(entryInspection({ tenant: "", waterMeter: "", electricityMeter: null as never }), dwelling({ surface: "" }), undefined);
    expect([finished.tenant, finished.surface, finished.meterReadings]).toEqual(["À compléter", "—", { water: "—", electricity: "—" }]);
    expect([finished.date, finished.dateOrAwaitingSignatures]).toEqual(["15/01/2025", "15/01/2025"]);
    const draft = modelOf(entryInspection({ status: "Brouillon", waterMeter: 0 as never }));
    expect([draft.date, draft.dateOrAwaitingSignatures]).toEqual(["15/01/2025", "À la signature des deux parties"]);
    // A reading of 0 is a reading, on the screen as in the PDF.
    expect(draft.meterReadings).toEqual({ water: "0", electricity: "56789" });
    expect([draft.dwellingName, draft.dwellingAddress, draft.surface]).toEqual(["Appartement Gambetta", "12 rue Gambetta, 69007 Lyon", "48 m²"]);
  });

  it("the screen's summary counts confirmed grades only, the PDF's every recorded grade", () => {
    const model = modelOf(exitInspection());
    expect(model.confirmedGradesSummary).toEqual({
      counts: "1 éléments inchangés · 1 modifiés · 1 écarts inventaire · 2 écarts de clés · 3 photos ajoutées",
      changed: [{ observation: expect.objectContaining({ id: "x2" }), text: "Cuisine — Murs : Très bon → Dégradé · Trous de chevilles" }],
    });
    expect(model.recordedGradesSummary?.counts).toBe("1 éléments inchangés · 2 éléments modifiés");
    expect(model.recordedGradesSummary?.changed.map(({ text }) => text)).toEqual([
      "Cuisine — Murs : Très bon → Dégradé · Trous de chevilles",
      "Chambre — Sol : Bon → Moyen",
    ]);
  });

  it.each([
    ["an Entrée has neither summary", entryInspection(), true, undefined],
    ["a Sortie without its entry has only the screen's", exitInspection(), false, "0 éléments inchangés · 0 modifiés · 1 écarts inventaire · 2 écarts de clés · 3 photos ajoutées"],
  ])("%s, and no entry grades", (_, inspection, withEntry, screenCounts) => {
    const model = modelOf(inspection, withEntry);
    expect(model.confirmedGradesSummary?.counts).toBe(screenCounts);
    expect(model.recordedGradesSummary).toBeUndefined();
    expect(model.rooms.flatMap((room) => room.observations).filter((o) => o.entryObservation)).toEqual([]);
  });

  it("pairs each exit element with its entry's, unmatched ones with none", () => {
    const model = modelOf(exitInspection());
    const entryConditions = model.rooms.flatMap((room) => room.observations.map((o) => [o.item, o.entryObservation?.condition]));
    expect(entryConditions).toEqual([["Sol", "Bon"], ["Murs", "Très bon"], ["Évier", "Neuf"], ["Sol", "Bon"], ["Placard", undefined]]);
  });

  it("labels the dots element first on the screen and room first in the PDF", () => {
    const exit = exitInspection({
      observations: [
        observation("a", KITCHEN, "Sol", "Bon", { photos: [photo("p1", 0)] }),
        observation("b", "gone", "Murs", "Bon", { photos: [photo("p2", 1), photo("unplaced")] }),
      ],
      meterPhotos: { water: [photo("m1")], electricity: [photo("m2", 0)] },
    });
    expect(modelOf(exit).dots.map(({ photo, screenLabel, pdfLabel }) => [photo.id, screenLabel, pdfLabel])).toEqual([
      ["p1", "Sol · Cuisine", "Cuisine · Sol"],
      ["p2", "Murs · ", "Pièce · Murs"],
      ["m2", "Compteur électricité", "Compteur électricité"],
    ]);
  });

  it("gives a dot number and a place only to placed photos, also when an unplaced photo repeats a placed one's id", () => {
    const position = (roomId: string) => ({ ...photo("x", 0).planPosition!, roomId });
    const exit = exitInspection({
      observations: [
        observation("a", KITCHEN, "Sol", "Bon", {
          photos: [photo("p1", 0), photo("p2", 0, { planPosition: position("compteurs") }), photo("p3", 0, { planPosition: position("nowhere") })],
        }),
        observation("b", BEDROOM, "Sol", "Bon", { photos: [photo("p1")] }),
      ],
      meterPhotos: { water: [photo("m1", 0)] },
    });
    const model = modelOf(exit);
    const photos = [...model.rooms.flatMap((room) => room.observations.flatMap((o) => o.photos)), ...model.meterPhotos.flatMap((m) => m.photos)];
    expect(photos.map(({ photo, dot, place }) => [photo.id, dot, dot && place])).toEqual([
      ["p1", 1, "Cuisine"],
      ["p2", 2, "Compteurs"],
      ["p3", 3, "emplacement indiqué"],
      ["p1", undefined, undefined],
      ["m1", 4, "Cuisine"],
    ]);
    expect(photos[0].caption).toBe("Prise le 15/01/2025 09:30 · Géolocalisation indisponible");
  });

  it("keeps the dot numbers of the whole inspection on each plan page", () => {
    const placed = [photo("a", 1), photo("b"), photo("c", 1), photo("d", 0)].map((p) => ({ photo: { ...p, planPosition: { ...photo("x", 0).planPosition!, page: p.planPosition?.page } } }));
    expect(dotsOnPage(placed, 0).map(({ photo, dot }) => [photo.id, dot])).toEqual([["b", 2], ["d", 4]]);
    expect(dotsOnPage(placed, 1).map(({ photo, dot }) => [photo.id, dot])).toEqual([["a", 1], ["c", 3]]);
  });

  describe("quantity lines", () => {
    const key = (quantity: number, entryQuantity?: number): KeyEntry => ({ id: "k", name: "Clé", quantity, entryQuantity });
    const line = (quantity: number, entryQuantity?: number): InventoryObservation =>
      ({ id: "i", roomId: KITCHEN, itemId: "x", name: "Verre", quantity, entryQuantity, comment: "fêlé" });

    it.each([
      [1, 3, { entryQuantity: 3, differs: true, text: "2 manquant(s)" }, true],
      [4, 3, { entryQuantity: 3, differs: true, text: "1 en plus" }, false],
      [2, 2, { entryQuantity: 2, differs: false, text: "identique" }, false],
      [0, 0, { entryQuantity: 0, differs: false, text: "identique" }, false],
      [2, undefined, undefined, false],
    ])("a key of %s against %s compares in every kind", (quantity, entryQuantity, comparison, shortfall) => {
      for (const kind of ["Entrée", "Sortie"]) {
        const model = modelOf(exitInspection({ kind, keys: [key(quantity, entryQuantity)] }));
        expect(model.keys.map((k) => [k.comparison, k.shortfall, k.comment])).toEqual([[comparison, shortfall, ""]]);
      }
    });

    it.each([
      ["Sortie", { entryQuantity: 3, differs: true, text: "2 manquant(s)" }],
      ["Entrée", undefined],
    ])("an inventory line compares in a %s only; its shortfall follows its stored entry quantity", (kind, comparison) => {
      const model = modelOf(exitInspection({ kind, inventoryObservations: [line(1, 3), { ...line(1), roomId: "gone" }] }));
      const [kitchen, bedroom] = model.rooms;
      expect(kitchen.inventory.map((l) => [l.comparison, l.shortfall, l.comment])).toEqual([[comparison, true, "fêlé"]]);
      expect(bedroom.inventory).toEqual([]);
      expect(model.hasInventory).toBe(true);
    });
  });

  it.each([
    ["Neuf", "new", "✓", "#27935b"],
    ["Très bon", "very-good", "✓", "#27935b"],
    ["Bon", "good", "·", "#82a83c"],
    ["Moyen", "medium", "!", "#e99529"],
    ["Dégradé", "degraded", "!", "#cf493e"],
    ["Non vérifié", "unchecked", "·", "#89958d"],
    ["constructor", "unchecked", "·", "#89958d"],
  ])("the grade %s looks %s, %s, %s", (condition, tone, mark, colour) => {
    expect(gradeLook(condition)).toEqual({ tone, mark, colour });
  });
});

