// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { Inspection, Property } from "../../../web/document/records";
import { propertyCardDetails } from "../../../web/frame/PropertyCard";
import { InspectionsScreen } from "../../../web/frame/screens/InspectionsScreen";
import { propertyCountText } from "../../../web/frame/screens/PropertiesScreen";

afterEach(cleanup);

describe("the properties heading", () => {
  it.each([
    [0, "0 logement enregistré localement"],
    [1, "1 logement enregistré localement"],
    [2, "2 logements enregistrés localement"],
    [12, "12 logements enregistrés localement"],
  ])("%i dwellings: %s", (count, text) => {
    expect(propertyCountText(count)).toBe(text);
  });
});

describe("the dwelling card's line", () => {
  it.each([
    [{ rooms: [{}], surface: "" }, "1 pièces · Modifier"],
    [{ rooms: [{}, {}, {}], surface: "48" }, "3 pièces · 48 m² · Modifier"],
  ])("%j → %s", (property, text) => {
    expect(propertyCardDetails(property as Pick<Property, "rooms" | "surface">)).toBe(text);
  });
});

describe("the inspection rows", () => {
  const live = { id: "p-live", name: "Studio Croix-Rousse" } as Property;
  const inspection = (fields: Partial<Inspection>): Inspection =>
    ({ id: "i", propertyId: "p-live", kind: "Entrée", date: "2025-01-15", tenant: "Léa Martin", status: "Brouillon", ...fields }) as Inspection;

  function rows(inspections: Inspection[]) {
    render(<InspectionsScreen inspections={inspections} propertiesById={new Map([[live.id, live]])} onOpenInspection={() => {}} />);
    return screen.getAllByRole("button").map((button) => ({
      title: button.querySelector("strong")!.textContent,
      details: button.querySelector("small")!.textContent,
      badge: button.querySelector(".status") as HTMLElement,
    }));
  }

  it("names the live dwelling, else the snapshot, else a deleted one, with the tenant and the date", () => {
    const shown = rows([
      inspection({ id: "a" }),
      inspection({ id: "b", propertyId: "gone", kind: "Sortie", propertySnapshot: { name: "Maison Annecy" } as Property, tenant: "" }),
      inspection({ id: "c", propertyId: "gone", date: "2024-12-31" }),
    ]);
    expect(shown.map(({ title, details }) => [title, details])).toEqual([
      ["Studio Croix-Rousse — entrée", "Léa Martin · 15/01/2025"],
      ["Maison Annecy — sortie", "Locataire à renseigner · 15/01/2025"],
      ["Bien supprimé — entrée", "Léa Martin · 31/12/2024"],
    ]);
  });

  it("shows the finished badge for \"Terminé\" and the status text otherwise", () => {
    const [done, draft] = rows([inspection({ id: "a", status: "Terminé" }), inspection({ id: "b" })]);
    expect(done.badge.title).toBe("État finalisé : le balayage de suppression est réservé aux brouillons.");
    expect(done.badge.textContent).toBe(" Finalisé · protégé");
    expect(draft.badge.title).toBe("État en brouillon");
    expect(draft.badge.textContent).toBe("Brouillon");
  });
});
