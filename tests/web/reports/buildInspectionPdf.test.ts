import { describe, expect, it } from "vitest";
import type { Inspection, KeyEntry } from "../../../web/document/records";
import { buildInspectionPdf } from "../../../web/reports/pdf/buildInspectionPdf";
import { lines, readPdf, textsStarting } from "./support/readPdf";
import type { ReadPage } from "./support/readPdf";
import { dwelling, entryInspection, exitInspection, JPEG, NOT_AN_IMAGE, observation, photo, KITCHEN } from "./support/fixtures";

// Positions read back through pdf.js agree with the drawn ones to a few hundredths of a millimetre.
const near = (value: number, expected: number) => expect(value).toBeCloseTo(expected, 1);
// Right edges come from pdf.js's own widths of the standard fonts, a little apart from jsPDF's.
const nearRight = (value: number, expected: number) => expect(Math.abs(value - expected)).toBeLessThan(0.25);
/** Colours pass through the file as fractions of 1 and may come back one unit off. */
const isColour = (hex: string, expected: string) =>
  [1, 3, 5].every((at) => Math.abs(parseInt(hex.slice(at, at + 2), 16) - parseInt(expected.slice(at, at + 2), 16)) <= 1);
const SUMMARY_FILL = "#f0f5f0";

function only(page: ReadPage, text: string) {
  const found = page.texts.filter((candidate) => candidate.str === text);
  expect(found, text).toHaveLength(1);
  return found[0];
}

describe("buildInspectionPdf", () => {
  it("lays out the header as report lines from y 20 with their advances", async () => {
    const { pages } = await readPdf(buildInspectionPdf(exitInspection(), dwelling(), entryInspection()));
    const expected: [string, number][] = [
      ["QUARTELA · OMBRIX", 20],
      ["État des lieux de sortie", 29.8],
      ["Appartement Gambetta", 40.44],
      ["12 rue Gambetta, 69007 Lyon", 48.2],
      ["Bailleur : Alex Durand", 64],
      ["Locataire : Camille Martin", 70.8],
      ["Date : 01/07/2025    Surface : 48 m²", 77.6],
      ["Compteurs — Eau : 01234    Électricité : 56789", 84.4],
      ["Clés et badges remis", 93.2],
      ["Clé de porte d’entrée : 1 · Entrée : 2 · 1 manquant(s)", 100],
      ["Badge : 3 · Entrée : 2 · 1 en plus", 105.84],
      ["Clé de boîte aux lettres : 1 · Entrée : 1 · identique", 111.68],
    ];
    const firstPage = { ...pages[0], texts: lines(pages[0]) };
    for (const [text, y] of expected) {
      const placed = only(firstPage, text.replace(/ {4}/, " "));
      near(placed.x, 18);
      near(placed.y, y);
    }
    // The grade sits at the right edge on its element's baseline.
    const grade = only(pages[0], "Dégradé");
    nearRight(grade.right, 192);
    near(grade.y, only(pages[0], "Murs").y);
  });

  it.each([
    ["no changed element", exitInspection({ observations: [observation("x1", KITCHEN, "Sol", "Bon")] }), 18, "1 éléments inchangés · 0 éléments modifiés"],
    // The unconfirmed "Moyen" of the bedroom counts as changed in the report.
    ["two changed elements", exitInspection(), 24, "1 éléments inchangés · 2 éléments modifiés"],
  ])("a Sortie with %s gets a summary background of its height", async (_, exit, height, counts) => {
    const { pages } = await readPdf(buildInspectionPdf(exit, dwelling(), entryInspection()));
    const title = only(pages[0], "Résumé de la comparaison");
    const background = pages[0].fills.filter((fill) => isColour(fill.colour, SUMMARY_FILL));
    expect(background).toHaveLength(1);
    near(background[0].height, height);
    near(background[0].y, title.y - 3);
    near(background[0].width, 174);
    only(pages[0], counts);
  });

  it.each([
    ["an Entrée", entryInspection(), entryInspection()],
    ["a Sortie whose entry is missing", exitInspection(), undefined],
  ])("%s has no summary and no entry grades", async (_, inspection, entry) => {
    const { pages, plainText } = await readPdf(buildInspectionPdf(inspection, dwelling(), entry));
    expect(pages[0].fills.filter((fill) => isColour(fill.colour, SUMMARY_FILL))).toEqual([]);
    expect(plainText).not.toMatch(/Résumé de la comparaison|État d’entrée/);
  });

  it("moves a report line that would start below 271 to the next page, at 18", async () => {
    const keys: KeyEntry[] = Array.from({ length: 32 }, (_, n) => ({ id: `k${n}`, name: `Clé ${n}`, quantity: 1 }));
    const { pages } = await readPdf(buildInspectionPdf(entryInspection({ keys }), dwelling({ planPages: [] })));
    // Key lines start at 100 and advance by 5.84: line 29 starts at 269.36, line 30 would start at 275.2.
    near(only(pages[0], "Clé 29 : 1").y, 269.36);
    expect(textsStarting(pages[0], "Clé 30")).toEqual([]);
    near(only(pages[1], "Clé 30 : 1").y, 18);
    for (const page of pages) {
      for (const text of page.texts.filter((t) => !t.str.startsWith("Quartela · ") && !/^\d+\/\d+$/.test(t.str))) {
        expect(text.y, text.str).toBeLessThanOrEqual(278);
      }
    }
  });

  it("replaces images that cannot be embedded by their fallbacks; captions follow the fallback line", async () => {
    const exit = exitInspection({
      observations: [observation("x1", KITCHEN, "Sol", "Bon", { photos: [photo("p1", 0, { dataUrl: NOT_AN_IMAGE })] })],
      meterPhotos: { water: [photo("m1", undefined, { dataUrl: "https://example.invalid/photo.jpg" })] },
      signatures: { owner: { name: "A", dataUrl: NOT_AN_IMAGE } },
    });
    const { pages, plainText } = await readPdf(buildInspectionPdf(exit, dwelling({ planPages: [] }), entryInspection()));
    const all = pages.flatMap((page) => page.texts);
    const fallback = all.find((text) => text.str === "Photo jointe (aperçu indisponible)")!;
    const caption = all.find((text) => text.str.startsWith("Prise le 15/01/2025 09:30 · Géolocalisation indisponible · Pastille 1"))!;
    near(caption.y - fallback.y, 5.84);
    expect(plainText).toContain("Photo de compteur jointe (aperçu indisponible)");
    const owner = all.find((text) => text.str === "Bailleur")!;
    near(all.find((text) => text.str === "Signature enregistrée")!.y - owner.y, 10);
    const unsigned = all.find((text) => text.str === "Non signé")!;
    near(unsigned.y - owner.y, 13);
    near(unsigned.x, 108);
    expect(pages.reduce((count, page) => count + page.images, 0)).toBe(0);
  });

  it("draws a plan annex page per plan page with numbered dots and legend; none without plan pages", async () => {
    const exit = exitInspection({
      // Dots: 1 on page 1, 2 on page 2, 3 (water meter) beyond the plan's pages: no dot, caption kept.
      observations: [
        observation("x1", KITCHEN, "Sol", "Bon", { photos: [photo("p1", 0)] }),
        observation("x2", "gone", "Murs", "Bon", { photos: [photo("p2", 1)] }),
      ],
      meterPhotos: { water: [photo("m1", 4)] },
    });
    const cases: [string, string[], number][] = [
      ["two pages", [JPEG, JPEG], 2],
      ["no plan", [], 0],
    ];
    for (const [name, planPages, annexPages] of cases) {
      const { pages, plainText } = await readPdf(buildInspectionPdf(exit, dwelling({ planPages }), entryInspection()));
      const annex = pages.filter((page) => page.texts.some((text) => text.str.startsWith("Annexe — Plan du logement")));
      expect(annex.length, name).toBe(annexPages);
      expect(plainText, name).toContain("Pastille 3 sur le plan : Compteurs");
      if (annexPages === 0) continue;
      const [first, second] = annex;
      near(only(first, "Annexe — Plan du logement · page 1").y, 20);
      expect(first.images).toBe(1);
      // Position (0.25, 0.5) on the 174 × 130 box whose top is 28.24; the number 1 mm below the centre.
      const dot = only(first, "1");
      near((dot.x + dot.right) / 2, 18 + 0.25 * 174);
      near(dot.y, 28.24 + 0.5 * 130 + 1);
      const circle = first.fills.find((fill) => isColour(fill.colour, "#cf493e"))!;
      near(circle.width, 6);
      near(only(first, "1. Cuisine · Sol").y, 28.24 + 138);
      expect(second.texts.map((text) => text.str)).toContain("2. Pièce · Murs");
      expect(plainText).not.toContain("3. Compteur eau");
    }
  });

  it("gives a plan page without placed photos its annex page with an empty legend", async () => {
    const exit = exitInspection({ observations: [], meterPhotos: {} });
    const { pages } = await readPdf(buildInspectionPdf(exit, dwelling({ planPages: [JPEG] }), entryInspection()));
    const annex = pages[pages.length - 1];
    expect(annex.texts.map((text) => text.str)).toEqual(["Annexe — Plan du logement · page 1", "Quartela · Document généré localement", `${pages.length}/${pages.length}`]);
  });

  it("closes every page with its footer, the page number right-aligned", async () => {
    const { pages } = await readPdf(buildInspectionPdf(exitInspection(), dwelling(), entryInspection()));
    expect(pages.length).toBe(5);
    pages.forEach((page, index) => {
      near(only(page, "Quartela · Document généré localement").y, 289);
      const number = only(page, `${index + 1}/5`);
      nearRight(number.right, 192);
      near(number.y, 289);
    });
  });

  it("writes every French text as it is and gives other characters a readable stand-in", async () => {
    const inspection: Inspection = entryInspection({
      tenant: "Zoë L’Haÿ-les-Roses 😀 Иван",
      ownerFirstName: "Œdipe",
      ownerLastName: "d'Été",
      waterMeter: "12 °C · 1 000 €",
      keys: [],
      observations: [observation("e1", KITCHEN, "Sol", "Bon", { comment: "Fuite → à reprendre, cœur ő 👍🏽 ok" })],
    });
    const { plainText } = await readPdf(buildInspectionPdf(inspection, dwelling({ surface: "48,5", planPages: [] })));
    for (const expected of [
      "État des lieux d’entrée",
      "Bailleur : Œdipe d'Été",
      "Locataire : Zoë L’Haÿ-les-Roses ? ????",
      "Surface : 48,5 m²",
      "Compteurs — Eau : 12 °C · 1 000 €",
      "Fuite -> à reprendre, cœur o ? ok",
    ]) {
      expect(plainText).toContain(expected);
    }
    expect(plainText).not.toMatch(/þÿ|\u0000/);
  });
});
