// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { Inspection, Property, StateDocument } from "../../../web/document/records";
import { ReportScreen } from "../../../web/reports/ReportScreen";
import { dwelling, entryInspection, exitInspection, JPEG, KITCHEN, NOT_AN_IMAGE, observation, photo } from "./support/fixtures";
import { fakeApp } from "./support/fakeApp";

afterEach(cleanup);

const SAVED_PDF = "/home/camille/Téléchargements/Quartela-sortie-2025-07-01-bbbbbbbb.pdf";

function show(inspection: Inspection, { properties = [dwelling()], others = [entryInspection()] }: { properties?: Property[]; others?: Inspection[] } = {}) {
  const document: StateDocument = { properties, inspections: [inspection, ...others] };
  const fake = fakeApp({ document, current: inspection, confirm: false, host: { save_inspection_pdf: SAVED_PDF } });
  const propertiesById = new Map(properties.map((property) => [property.id, property]));
  const { container } = render(<ReportScreen inspection={inspection} document={document} propertiesById={propertiesById} app={fake.app} />);
  return { container, fake };
}

const texts = (container: HTMLElement, selector: string) => [...container.querySelectorAll(selector)].map((element) => element.textContent);

describe("ReportScreen", () => {
  it.each([
    ["finished and signed", exitInspection(), "Générer le PDF", "", "Document clôturé et verrouillé"],
    ["with a stored PDF", exitInspection({ pdfDataUri: "data:application/pdf;base64,AA==" }), "Télécharger le PDF enregistré", "", "Document clôturé et verrouillé"],
    ["finished, one signature missing", exitInspection({ signatures: { owner: entryInspection().signatures.owner } }), "PDF après signatures", "Signez et clôturez le document avant de générer le PDF.", "Document clôturé et verrouillé"],
    ["a draft", exitInspection({ status: "Brouillon" }), "PDF après signatures", "Signez et clôturez le document avant de générer le PDF.", "Consultation sur PC"],
  ])("toolbar of an inspection %s", (_, inspection, label, title, locked) => {
    const { container } = show(inspection);
    const [pdf, remove] = container.querySelectorAll(".report-toolbar button");
    expect([pdf.textContent, pdf.getAttribute("title"), (pdf as HTMLButtonElement).disabled]).toEqual([label, title, title !== ""]);
    expect(remove.textContent).toBe(" Supprimer");
    expect(container.querySelector(".locked-label")?.textContent).toBe(locked);
  });

  it("lays out a finished Sortie: facts, summary, entry grades, dots, keys, inventory, meters, signatures", () => {
    const { container } = show(exitInspection());
    expect(container.querySelector("h1")?.textContent).toBe("État des lieux de sortie");
    expect(container.querySelector(".report-brand")?.textContent).toBe("Quartela ÉTAT DES LIEUX · OMBRIX");
    expect(container.querySelector(".report-subtitle")?.textContent).toBe("Appartement Gambetta · 12 rue Gambetta, 69007 Lyon");
    expect(texts(container, ".report-facts > div")).toEqual(["BAILLEURAlex Durand", "LOCATAIRECamille Martin", "DATE01/07/2025", "SURFACE48 m²"]);
    expect(texts(container, ".diff-summary > *")).toEqual([
      "Résumé de la comparaison",
      "1 éléments inchangés · 1 modifiés · 1 écarts inventaire · 2 écarts de clés · 3 photos ajoutées",
      "• Cuisine — Murs : Très bon → Dégradé · Trous de chevilles",
    ]);
    // The unconfirmed and the unchecked elements still show their entry's grade; the unmatched one does not.
    expect(texts(container, ".entry-print")).toEqual(["Entrée : Bon", "Entrée : Très bon", "Entrée : Neuf", "Entrée : Bon"]);
    expect(texts(container, ".report-room h3")).toEqual(["Cuisine", "Chambre"]);
    const icon = container.querySelector(".report-condition .condition-state-icon")!;
    expect([icon.className, icon.getAttribute("aria-label"), icon.getAttribute("title"), icon.textContent]).toEqual([
      "condition-state-icon tone-good", "État : Bon", "Bon", "·",
    ]);
    // Dot numbers agree on the plan, in its legend and under the photos; meters come last.
    expect(texts(container, ".report-floor-plan h3")).toEqual([
      "Emplacement des photos sur le plan · page 1",
      "Emplacement des photos sur le plan · page 2",
    ]);
    expect(texts(container, ".plan-dot")).toEqual(["1", "3", "2"]);
    expect(texts(container, ".report-floor-plan li")).toEqual(["1. Sol · Cuisine", "3. Compteur eau", "2. Sol · Chambre"]);
    expect(texts(container, "figcaption strong")).toEqual(["Pastille 1 sur le plan", "Pastille 2 sur le plan", "Pastille 3 sur le plan"]);
    const dot = container.querySelector<HTMLElement>(".plan-dot")!;
    expect([dot.style.left, dot.style.top]).toEqual(["25%", "50%"]);
    expect(texts(container, ".report-keys .report-inventory-line")).toEqual([
      "Clé de porte d’entréeEntrée : 211 manquant(s)",
      "BadgeEntrée : 231 en plus",
      "Clé de boîte aux lettresEntrée : 11",
    ]);
    expect(texts(container, ".report-inventory-room")).toEqual(["CuisineAssiette plateEntrée : 651 manquant(s)Une ébréchéeTasseEntrée : 44"]);
    expect(container.querySelector(".report-meters")?.textContent).toBe("Relevés des compteursEau : 01234 · Électricité : 56789");
    expect(texts(container, ".report-meter-photos > strong")).toEqual(["Compteur d’eau", "Compteur d’électricité"]);
    expect(screen.getByAltText("Photo compteur electricity")).toBeTruthy();
    expect(texts(container, ".sig-title")).toEqual(["Bailleur", "Locataire"]);
    expect(screen.getByAltText("Signature Locataire").getAttribute("src")).toBe(exitInspection().signatures.tenant!.dataUrl);
  });

  it("an Entrée draft: no summary, no entry grades, no comparison on its lines, placeholders for missing values", () => {
    const entry = entryInspection({
      status: "Brouillon",
      ownerFirstName: "",
      ownerLastName: "",
      tenant: "",
      waterMeter: "",
      signatures: {},
      keys: exitInspection().keys,
      inventoryObservations: exitInspection().inventoryObservations,
    });
    const { container } = show(entry, { properties: [dwelling({ surface: "", planPages: [] })], others: [] });
    expect(container.querySelector("h1")?.textContent).toBe("État des lieux d’entrée");
    expect(container.querySelector(".diff-summary")).toBeNull();
    expect(container.querySelector(".entry-print")).toBeNull();
    expect(texts(container, ".report-facts strong")).toEqual(["À compléter", "À compléter", "À la signature des deux parties", "—"]);
    // Keys always compare with their entry quantity; inventory lines only in a Sortie.
    expect(texts(container, ".report-keys em")).toEqual(["1 manquant(s)", "1 en plus"]);
    expect(texts(container, ".report-inventory-room em")).toEqual([]);
    expect(texts(container, ".unsigned")).toEqual(["Non signé avant la clôture du document", "Non signé avant la clôture du document"]);
    expect(container.querySelector(".report-meters span")?.textContent).toBe("Eau : — · Électricité : 56789");
  });

  it("a Sortie without its entry still shows its summary with zero comparisons and the dwelling's snapshot", () => {
    const { container } = show(exitInspection(), { properties: [], others: [] });
    expect(container.querySelector(".diff-summary > div")?.textContent).toBe(
      "0 éléments inchangés · 0 modifiés · 1 écarts inventaire · 2 écarts de clés · 3 photos ajoutées",
    );
    expect(container.querySelector(".entry-print")).toBeNull();
    expect(container.querySelector(".report-subtitle")?.textContent).toContain("Appartement Gambetta");
  });

  it("shows only plan pages with photos, numbered only when there are several; broken images still draw", () => {
    const exit = exitInspection({
      observations: [observation("x1", KITCHEN, "Sol", "Bon", { photos: [photo("p1", 0, { dataUrl: NOT_AN_IMAGE }), photo("p9", 7)] })],
      meterPhotos: {},
    });
    const single = show(exit, { properties: [dwelling({ planPages: [], planDataUrl: JPEG })] });
    expect(texts(single.container, ".report-floor-plan h3")).toEqual(["Emplacement des photos sur le plan"]);
    // The photo placed beyond the plan's pages keeps its number under the photo only.
    expect(texts(single.container, ".plan-dot")).toEqual(["1"]);
    expect(texts(single.container, "figcaption strong")).toEqual(["Pastille 1 sur le plan", "Pastille 2 sur le plan"]);
    cleanup();
    const none = show(exit, { properties: [dwelling({ planPages: [] })] });
    expect(none.container.querySelector(".report-floor-plan")).toBeNull();
  });

  it("starts the export and the deletion from the toolbar", async () => {
    const { container, fake } = show(exitInspection());
    const toolbar = within(container.querySelector(".report-toolbar") as HTMLElement);
    fireEvent.click(toolbar.getByText("Générer le PDF"));
    // The export builds a real PDF: the wait is the project's (tests/web/setup.ts).
    await waitFor(() => expect(fake.notices[0]?.text).toBe("PDF enregistré dans Téléchargements : " + SAVED_PDF));
    expect(fake.calls.map(({ cmd, args }) => [cmd, args.filename])).toEqual([["save_inspection_pdf", "Quartela-sortie-2025-07-01-bbbbbbbb.pdf"]]);
    expect(atob(String(fake.calls[0].args.dataUri).split(",")[1]).slice(0, 5)).toBe("%PDF-");
    fireEvent.click(toolbar.getByText("Supprimer", { exact: false }));
    expect(fake.confirmations).toEqual(["Supprimer définitivement cet état des lieux de ce PC ?"]);
  });
});
