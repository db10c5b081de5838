// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { BASE_ELEMENTS, defaultRoomItems } from "../../../web/document";
import type { Inspection, Property, StateDocument } from "../../../web/document";
import { PropertyEditor } from "../../../web/editor/PropertyEditor";
import { savePropertyForm } from "../../../web/editor/savePropertyForm";
import { deleteProperty } from "../../../web/editor/deleteProperty";
import { documentOf, inspection, property } from "../document/support/fixtures";
import { startEditorApp } from "./support/appHarness";
import type { EditorApp } from "./support/appHarness";

let app: EditorApp | undefined;
afterEach(() => {
  cleanup();
  app?.host.close();
  app = undefined;
});

/** Opens the editor as the dialog host does, its save and delete wired to the real actions. */
async function openEditor(stored: StateDocument, edited?: Property) {
  app = await startEditorApp(stored, edited);
  const current = app;
  const saves: Promise<boolean>[] = [];
  const deletions: Promise<boolean>[] = [];
  const onClose = vi.fn();
  const draw = () => (
    <PropertyEditor
      property={edited}
      inspections={current.documentRef.current.inspections}
      inventoryEnabled={current.documentRef.current.furnishedInventoryEnabled === true}
      onClose={onClose}
      onSave={(form) => saves.push(savePropertyForm(current, form))}
      onDelete={(dwelling) => deletions.push(deleteProperty(current, dwelling))}
    />
  );
  const view = render(draw());
  const user = userEvent.setup();
  return {
    app: current,
    user,
    saves,
    deletions,
    onClose,
    redraw: () => view.rerender(draw()),
    submit: async () => {
      await user.click(screen.getByRole("button", { name: /^Enregistrer/ }));
      return saves.at(-1);
    },
    savedProperty: () => current.storedDocument()?.properties[0],
  };
}

const roomBlocks = () => [...document.querySelectorAll<HTMLElement>(".room-edit-block")];
const roomBlock = (name: string) => roomBlocks().find((block) => block.querySelector<HTMLInputElement>(".room-edit-row input")!.value === name)!;
const addressInput = () => screen.getByPlaceholderText("12 rue des Lilas, 69000 Lyon");

const stored = (extra: Partial<Property> = {}) =>
  property("p", {
    name: "Maison Dupont",
    address: "3 rue Haute",
    type: "Maison",
    surface: "85",
    rooms: [
      { id: "r1", name: "Cuisine", items: ["Sol", "Murs", "Plafond", "Porte", "Fenêtre", "Four", "Évier"] },
      { id: "r2", name: "Salon", items: ["Sol"], inventoryItems: [{ id: "l1", name: "Canapé", quantity: 1 }] },
    ],
    createdAt: "2026-01-01T08:00:00.000Z",
    ...extra,
  });

describe("creating a dwelling", () => {
  it("saves the default rooms with their elements, puts it first and says so", async () => {
    const other = property("other");
    const editor = await openEditor(documentOf({ properties: [other] }));
    expect(screen.getByText("NOUVEAU LOGEMENT")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Préparer un bien" })).toBeTruthy();
    expect(screen.queryByText(/Supprimer le bien/)).toBeNull();
    expect(roomBlocks().map((block) => block.querySelector("input")!.value)).toEqual(["Cuisine", "Salon", "Chambre", "Salle de bain", "WC"]);
    const kitchenBoxes = within(roomBlock("Cuisine")).getAllByRole("checkbox") as HTMLInputElement[];
    expect(kitchenBoxes.filter((box) => box.checked).map((box) => box.parentElement!.textContent)).toEqual([
      "Équipement de chauffage", "Évier", "Robinetterie", "Bouche VMC",
    ]);

    await editor.user.type(screen.getByPlaceholderText("Appartement T2 Lyon"), "T2 Lyon");
    await editor.user.type(addressInput(), "12 rue des Lilas");
    await editor.user.type(screen.getByPlaceholderText("48"), "52");
    expect(await editor.submit()).toBe(true);

    const saved = editor.savedProperty()!;
    expect(Object.keys(saved)).toEqual(["id", "name", "address", "type", "surface", "rooms", "createdAt", "planPages"]);
    expect(saved).toMatchObject({ name: "T2 Lyon", address: "12 rue des Lilas", type: "Appartement", surface: "52", planPages: [] });
    expect(saved.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(saved.rooms.map((room) => [room.name, room.items])).toEqual(
      ["Cuisine", "Salon", "Chambre", "Salle de bain", "WC"].map((name) => [name, defaultRoomItems(name)]),
    );
    expect(editor.app.storedDocument()!.properties.map((p) => p.id)).toEqual([saved.id, "other"]);
    expect(editor.app.documentRef.current.properties[0]).toEqual(saved);
    expect(editor.app.notices).toEqual([["Bien créé", 2300]]);
    expect(editor.app.closed).toBe(1);
  });

  it("stores one main room with the base elements alone when every room was removed", async () => {
    const editor = await openEditor(documentOf());
    for (const block of roomBlocks()) await editor.user.click(within(block).getByTitle("Supprimer cette pièce"));
    expect(roomBlocks()).toHaveLength(0);
    await editor.user.type(screen.getByPlaceholderText("Appartement T2 Lyon"), "Vide");
    await editor.user.type(addressInput(), "Nulle part");
    expect(await editor.submit()).toBe(true);
    const [room] = editor.savedProperty()!.rooms;
    expect(editor.savedProperty()!.rooms).toHaveLength(1);
    expect(room.name).toBe("Pièce principale");
    expect(room.items).toEqual(BASE_ELEMENTS);
  });

  it("passes a name and an address of blanks and stores them empty", async () => {
    const editor = await openEditor(documentOf());
    await editor.user.type(screen.getByPlaceholderText("Appartement T2 Lyon"), "   ");
    await editor.user.type(addressInput(), "  ");
    expect(await editor.submit()).toBe(true);
    expect(editor.savedProperty()).toMatchObject({ name: "", address: "" });
  });

  it("lets the web view's validation stop a form with an empty name, an empty room name or a fractional surface", async () => {
    const editor = await openEditor(documentOf());
    await editor.submit();
    expect(editor.saves).toHaveLength(0);

    await editor.user.type(screen.getByPlaceholderText("Appartement T2 Lyon"), "T2");
    await editor.user.type(addressInput(), "Ici");
    await editor.user.type(screen.getByPlaceholderText("48"), "12.5");
    await editor.submit();
    expect(editor.saves).toHaveLength(0);

    await editor.user.clear(screen.getByPlaceholderText("48"));
    await editor.user.clear(screen.getByLabelText("Nom de la pièce 2"));
    await editor.submit();
    expect(editor.saves).toHaveLength(0);
    expect(editor.app.storedDocument()!.properties).toEqual([]);

    await editor.user.type(screen.getByLabelText("Nom de la pièce 2"), "Séjour");
    expect(await editor.submit()).toBe(true);
    expect(editor.savedProperty()!.rooms[1].name).toBe("Séjour");
  });

  it("adds a room named Nouvelle pièce, renames it, and its offered equipment follows the name", async () => {
    const editor = await openEditor(documentOf());
    await editor.user.click(screen.getByRole("button", { name: "Ajouter une pièce" }));
    const added = screen.getByLabelText("Nom de la pièce 6") as HTMLInputElement;
    expect(added.value).toBe("Nouvelle pièce");
    await editor.user.clear(added);
    await editor.user.type(added, "Salle d’eau");
    const block = roomBlock("Salle d’eau");
    expect(within(block).getByLabelText("Douche")).toBeTruthy();
    expect((within(block).getByLabelText("Douche") as HTMLInputElement).checked).toBe(false);
    await editor.user.type(screen.getByPlaceholderText("Appartement T2 Lyon"), "T3");
    await editor.user.type(addressInput(), "Là");
    await editor.submit();
    expect(editor.savedProperty()!.rooms[5]).toMatchObject({ name: "Salle d’eau", items: [...BASE_ELEMENTS, "Équipement de chauffage"] });
  });
});

describe("editing a dwelling", () => {
  it("opens on the stored values, retired elements gone, and keeps id, creation time and calibration on save", async () => {
    const calibration = [{ page: 0 }] as unknown as Property["planCalibration"];
    const dwelling = stored({ planDataUrl: "data:image/jpeg;base64,AA", planPages: undefined, planCalibration: calibration, planCalibrationVersion: 3, extra: "lost" });
    const editor = await openEditor(documentOf({ properties: [property("first"), dwelling] }), dwelling);
    expect(screen.getByText("MODIFIER LE LOGEMENT")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Modifier un bien" })).toBeTruthy();
    expect((screen.getByRole("combobox") as HTMLSelectElement).value).toBe("Maison");
    expect((screen.getByPlaceholderText("48") as HTMLInputElement).value).toBe("85");
    expect(within(roomBlock("Cuisine")).queryByText("Four")).toBeNull();
    expect(screen.getAllByRole("img").map((img) => img.getAttribute("alt"))).toEqual(["Aperçu du plan, page 1"]);

    await editor.user.click(screen.getByRole("button", { name: "Supprimer le plan" }));
    expect(screen.queryAllByRole("img")).toHaveLength(0);
    expect(await editor.submit()).toBe(true);
    const saved = editor.savedProperty()!;
    expect(saved).toMatchObject({ id: "p", createdAt: "2026-01-01T08:00:00.000Z", planPages: [], planCalibration: calibration, planCalibrationVersion: 3 });
    expect(saved).not.toHaveProperty("planDataUrl");
    expect(saved).not.toHaveProperty("extra");
    expect(saved.rooms[0].items).not.toContain("Four");
    expect(editor.app.storedDocument()!.properties.map((p) => p.id)).toEqual(["p", "first"]);
    expect(editor.app.notices).toEqual([["Bien modifié", 2300]]);
  });

  it("shows a stored type outside the list as Appartement and stores Appartement", async () => {
    const dwelling = stored({ type: "Péniche" });
    const editor = await openEditor(documentOf({ properties: [dwelling] }), dwelling);
    expect((screen.getByRole("combobox") as HTMLSelectElement).value).toBe("Appartement");
    await editor.submit();
    expect(editor.savedProperty()!.type).toBe("Appartement");
  });

  it.each([
    ["furnished", { furnished: true }],
    ["not furnished", { furnished: false }],
    ["never told", {}],
  ])("with the module off, keeps the dwelling %s and its hidden inventory lines", async (_, choice) => {
    const dwelling = stored(choice);
    const editor = await openEditor(documentOf({ properties: [dwelling], furnishedInventoryEnabled: false }), dwelling);
    expect(screen.queryByRole("switch")).toBeNull();
    expect(document.querySelector(".room-inventory-editor")).toBeNull();
    await editor.submit();
    const saved = editor.savedProperty()!;
    expect(saved.furnished).toBe((choice as { furnished?: boolean }).furnished);
    expect("furnished" in saved).toBe("furnished" in choice);
    expect(saved.rooms[1].inventoryItems).toEqual([{ id: "l1", name: "Canapé", quantity: 1 }]);
  });
});

describe("the furnished switch", () => {
  it("starts off for a new dwelling, fills the rooms at its first turn on, and keeps the lines when turned off", async () => {
    const editor = await openEditor(documentOf({ furnishedInventoryEnabled: true }));
    const toggle = screen.getByRole("switch");
    expect(toggle.getAttribute("aria-checked")).toBe("false");
    expect(document.querySelector(".room-inventory-editor")).toBeNull();

    await editor.user.click(toggle);
    expect(toggle.getAttribute("aria-checked")).toBe("true");
    const kitchenLines = () => within(roomBlock("Cuisine")).getAllByText(/./, { selector: ".room-inventory-row span" }).map((span) => span.textContent);
    expect(kitchenLines()).toHaveLength(13);
    expect(within(roomBlock("WC")).queryAllByText(/./, { selector: ".room-inventory-row span" })).toHaveLength(0);

    await editor.user.click(within(roomBlock("Cuisine")).getByRole("button", { name: "Retirer Verre" }));
    await editor.user.click(toggle);
    await editor.user.click(toggle);
    expect(kitchenLines()).toHaveLength(12);

    await editor.user.click(toggle);
    await editor.user.type(screen.getByPlaceholderText("Appartement T2 Lyon"), "Meublé");
    await editor.user.type(addressInput(), "Lyon");
    await editor.submit();
    const saved = editor.savedProperty()!;
    expect(saved.furnished).toBe(false);
    expect(saved.rooms[0].inventoryItems).toHaveLength(12);
    expect(saved.rooms[4].inventoryItems).toEqual([]);
  });

  it("starts on for a dwelling without a stored choice whose rooms have lines", async () => {
    const dwelling = stored();
    const editor = await openEditor(documentOf({ properties: [dwelling], furnishedInventoryEnabled: true }), dwelling);
    expect(screen.getByRole("switch").getAttribute("aria-checked")).toBe("true");
    await editor.submit();
    expect(editor.savedProperty()!.furnished).toBe(true);
  });
});

describe("rooms used by an inspection", () => {
  const using = (...roomIds: string[]): Inspection =>
    inspection("i", "p", "2026-02-01T00:00:00.000Z", { rooms: roomIds.map((id) => ({ id, name: "copie", items: [] })) });

  it("cannot be removed and are listed under their stored names", async () => {
    const dwelling = stored();
    await openEditor(documentOf({ properties: [dwelling], inspections: [using("r1", "r2")] }), dwelling);
    for (const name of ["Cuisine", "Salon"]) {
      const remove = within(roomBlock(name)).getByTitle("Cette pièce figure déjà dans un état des lieux") as HTMLButtonElement;
      expect(remove.disabled).toBe(true);
      expect(within(roomBlock(name)).getByText("Déjà utilisée")).toBeTruthy();
    }
    expect(document.querySelector(".locked-rooms")!.textContent).toBe("Pièces conservées dans les anciens états des lieuxCuisine · Salon");
  });

  it("locks a room as soon as an inspection using it arrives, and refuses a save that lost it", async () => {
    const dwelling = stored();
    const editor = await openEditor(documentOf({ properties: [dwelling] }), dwelling);
    expect(document.querySelector(".locked-rooms")).toBeNull();
    await editor.user.click(within(roomBlock("Cuisine")).getByTitle("Supprimer cette pièce"));

    // An upload folded in while the editor is open now uses the removed kitchen and the living room.
    editor.app.documentRef.current = { ...editor.app.documentRef.current, inspections: [using("r1", "r2")] };
    editor.redraw();
    expect((within(roomBlock("Salon")).getByTitle("Cette pièce figure déjà dans un état des lieux") as HTMLButtonElement).disabled).toBe(true);

    const before = editor.app.storedDocument();
    expect(await editor.submit()).toBe(false);
    expect(editor.app.notices).toEqual([["Impossible de supprimer : Cuisine figure(nt) déjà dans un état des lieux.", 4000]]);
    expect(editor.app.storedDocument()).toEqual(before);
    expect(editor.app.closed).toBe(0);
    expect(roomBlocks()).toHaveLength(1);
  });
});

describe("a fold during the save", () => {
  it("keeps both the folded inspection and the saved dwelling, on screen and in the database", async () => {
    const editor = await openEditor(documentOf());
    const received = inspection("received", "elsewhere", "2025-03-01T10:00:00.000Z");
    const upsert = editor.app.store.upsertProperty;
    editor.app.store = {
      ...editor.app.store,
      async upsertProperty(document, dwelling) {
        const saved = await upsert(document, dwelling);
        editor.app.documentRef.current = { ...editor.app.documentRef.current, inspections: [received] };
        return saved;
      },
    };
    await editor.user.type(screen.getByPlaceholderText("Appartement T2 Lyon"), "T2");
    await editor.user.type(addressInput(), "Ici");
    expect(await editor.submit()).toBe(true);
    for (const document of [editor.app.documentRef.current, editor.app.storedDocument()!]) {
      expect(document.properties.map((dwelling) => dwelling.name)).toEqual(["T2"]);
      expect(document.inspections.map((item) => item.id)).toEqual(["received"]);
    }
  });
});

describe("a failed save", () => {
  it("leaves the editor open with its contents and shows nothing", async () => {
    const editor = await openEditor(documentOf());
    editor.app.store = { ...editor.app.store, upsertProperty: () => Promise.reject("disque plein") };
    await editor.user.type(screen.getByPlaceholderText("Appartement T2 Lyon"), "T2");
    await editor.user.type(addressInput(), "Ici");
    expect(await editor.submit()).toBe(false);
    expect(editor.app.notices).toEqual([]);
    expect(editor.app.closed).toBe(0);
    expect(editor.app.documentRef.current.properties).toEqual([]);
    expect((screen.getByPlaceholderText("Appartement T2 Lyon") as HTMLInputElement).value).toBe("T2");
  });
});

describe("the elements of a room", () => {
  it("unticks and ticks again an offered element, which then comes last", async () => {
    const editor = await openEditor(documentOf());
    const kitchen = roomBlock("Cuisine");
    await editor.user.click(within(kitchen).getByLabelText("Évier"));
    await editor.user.click(within(kitchen).getByLabelText("Évier"));
    await editor.user.click(within(kitchen).getByLabelText("Volets"));
    await editor.user.type(screen.getByPlaceholderText("Appartement T2 Lyon"), "T2");
    await editor.user.type(addressInput(), "Ici");
    await editor.submit();
    expect(editor.savedProperty()!.rooms[0].items).toEqual([...BASE_ELEMENTS, "Équipement de chauffage", "Robinetterie", "Bouche VMC", "Évier", "Volets"]);
  });

  it("adds an own element with Enter without submitting the form, never twice letter for letter", async () => {
    const editor = await openEditor(documentOf());
    // A valid form, so that an Enter reaching the form would submit it.
    await editor.user.type(screen.getByPlaceholderText("Appartement T2 Lyon"), "T2");
    await editor.user.type(addressInput(), "Ici");
    const salon = roomBlock("Salon");
    const own = within(salon).getByPlaceholderText("Autre équipement…") as HTMLInputElement;
    const add = within(salon).getByRole("button", { name: "Ajouter" }) as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    await editor.user.type(own, "  Lustre  {Enter}");
    expect(own.value).toBe("");
    await editor.user.type(own, "Lustre{Enter}");
    await editor.user.type(own, "lustre");
    await editor.user.click(add);
    await editor.user.type(own, "Sol{Enter}");
    await editor.user.type(own, "   {Enter}");
    expect(editor.saves).toHaveLength(0);

    const tags = [...salon.querySelectorAll(".room-custom-tags button")].map((tag) => tag.getAttribute("title"));
    expect(tags).toEqual(["Retirer Lustre", "Retirer lustre"]);
    await editor.user.click(within(salon).getByTitle("Retirer lustre"));
    await editor.submit();
    expect(editor.savedProperty()!.rooms[1].items).toEqual([...BASE_ELEMENTS, "Équipement de chauffage", "Lustre"]);
  });
});

describe("the furnished inventory of a room", () => {
  async function livingRoom() {
    const dwelling = stored({ furnished: true });
    const editor = await openEditor(documentOf({ properties: [dwelling], furnishedInventoryEnabled: true }), dwelling);
    return { editor, salon: roomBlock("Salon") };
  }
  const lineNames = (block: HTMLElement) => [...block.querySelectorAll(".room-inventory-row span")].map((span) => span.textContent);
  const presetTexts = (block: HTMLElement) => [...block.querySelectorAll(".room-inventory-presets button")].map((button) => button.textContent);

  it("offers the presets not yet listed; a preset adds its quantity and goes away until its line is removed", async () => {
    const { editor, salon } = await livingRoom();
    expect(presetTexts(salon)).toEqual(["+ Fauteuil", "+ Table basse", "+ Table à manger", "+ Chaise (4)", "+ Télévision", "+ Lampe"]);
    await editor.user.click(within(salon).getByRole("button", { name: "+ Chaise (4)" }));
    expect(lineNames(salon)).toEqual(["Canapé", "Chaise"]);
    expect((within(salon).getAllByRole("spinbutton")[1] as HTMLInputElement).value).toBe("4");
    expect(presetTexts(salon)).not.toContain("+ Chaise (4)");
    await editor.user.click(within(salon).getByRole("button", { name: "Retirer Chaise" }));
    expect(presetTexts(salon)).toContain("+ Chaise (4)");
  });

  it("sets a cleared or negative quantity to 0", async () => {
    const { editor, salon } = await livingRoom();
    const quantity = within(salon).getAllByRole("spinbutton")[0] as HTMLInputElement;
    await editor.user.clear(quantity);
    expect(quantity.value).toBe("0");
    fireEvent.change(quantity, { target: { value: "-3" } });
    expect(quantity.value).toBe("0");
    await editor.user.type(quantity, "{Backspace}7");
    await editor.submit();
    expect(editor.savedProperty()!.rooms[1].inventoryItems).toEqual([{ id: "l1", name: "Canapé", quantity: 7 }]);
  });

  it("adds an own object with Enter without submitting, and a name already listed in another case adds nothing", async () => {
    const { editor, salon } = await livingRoom();
    const name = within(salon).getByPlaceholderText("Autre objet à inventorier…") as HTMLInputElement;
    const custom = salon.querySelector<HTMLElement>(".room-inventory-custom")!;
    const quantity = within(custom).getByRole("spinbutton") as HTMLInputElement;
    expect(quantity.value).toBe("1");
    await editor.user.clear(quantity);
    await editor.user.type(quantity, "{Backspace}3");
    await editor.user.type(name, " Pouf {Enter}");
    expect(lineNames(salon)).toEqual(["Canapé", "Pouf"]);
    expect([name.value, quantity.value]).toEqual(["", "1"]);

    await editor.user.type(quantity, "{Backspace}5");
    await editor.user.type(name, "CANAPÉ");
    await editor.user.click(within(custom).getByRole("button", { name: "Ajouter" }));
    expect(lineNames(salon)).toEqual(["Canapé", "Pouf"]);
    expect([name.value, quantity.value]).toEqual(["", "1"]);
    expect(editor.saves).toHaveLength(0);

    await editor.submit();
    expect(editor.savedProperty()!.rooms[1].inventoryItems!.map((line) => [line.name, line.quantity])).toEqual([["Canapé", 1], ["Pouf", 3]]);
  });

  it("refuses to save while a quantity is not whole", async () => {
    const { editor, salon } = await livingRoom();
    const quantity = within(salon).getAllByRole("spinbutton")[0] as HTMLInputElement;
    await editor.user.type(quantity, "{Backspace}1.5");
    await editor.submit();
    expect(editor.saves).toHaveLength(0);
  });
});

describe("closing and deleting", () => {
  it("closes on a press on the backdrop or the X, not inside the dialog", async () => {
    const editor = await openEditor(documentOf());
    await editor.user.pointer({ keys: "[MouseLeft]", target: document.querySelector(".modal")! });
    expect(editor.onClose).not.toHaveBeenCalled();
    await editor.user.pointer({ keys: "[MouseLeft]", target: document.querySelector(".property-editor-backdrop")! });
    expect(editor.onClose).toHaveBeenCalledTimes(1);
    await editor.user.click(document.querySelector(".modal-close")!);
    expect(editor.onClose).toHaveBeenCalledTimes(2);
  });

  it("asks first; declined, nothing changes", async () => {
    const dwelling = stored();
    const editor = await openEditor(documentOf({ properties: [dwelling] }), dwelling);
    editor.app.confirmAnswer = false;
    await editor.user.click(screen.getByRole("button", { name: "Supprimer le bien" }));
    expect(await editor.deletions[0]).toBe(false);
    expect(editor.app.questions).toEqual([
      "Supprimer le bien « Maison Dupont » ? Ses états des lieux seront conservés avec une copie des informations du bien.",
    ]);
    expect(editor.app.storedDocument()!.properties).toHaveLength(1);
    expect(editor.app.closed).toBe(0);
  });

  it("removes the dwelling, keeps its inspections with a copy of it and records the tombstone", async () => {
    const dwelling = stored();
    const done = inspection("done", "p", "2026-02-01T00:00:00.000Z", { status: "Terminé" });
    const foreign = inspection("foreign", "other", "2026-02-02T00:00:00.000Z");
    const editor = await openEditor(
      documentOf({ properties: [property("other"), dwelling], inspections: [done, foreign], deletedPropertyIds: ["old", "p"] }),
      dwelling,
    );
    // The name typed in the form is not the dwelling handed over: the stored record is.
    await editor.user.type(screen.getByPlaceholderText("Appartement T2 Lyon"), " bis");
    await editor.user.click(screen.getByRole("button", { name: "Supprimer le bien" }));
    expect(await editor.deletions[0]).toBe(true);
    const saved = editor.app.storedDocument()!;
    expect(saved.properties.map((p) => p.id)).toEqual(["other"]);
    expect(saved.deletedPropertyIds).toEqual(["old", "p"]);
    expect(saved.inspections.map((i) => i.id)).toEqual(["done", "foreign"]);
    expect(saved.inspections[0].propertySnapshot).toEqual(dwelling);
    expect(saved.inspections[0].updatedAt > "2026-02-01T00:00:00.000Z").toBe(true);
    expect(saved.inspections[1]).toEqual(foreign);
    expect(editor.app.notices).toEqual([["Bien supprimé", 2500]]);
    expect(editor.app.closed).toBe(1);
  });
});
