import { describe, expect, it } from "vitest";
import { addInventoryItem, inventoryPresets, typedQuantity } from "../../../web/editor/inventoryPresets";

describe("inventory presets by room name", () => {
  it.each([
    ["Chambre parentale", "Lit"],
    ["CHAMBRE et salle d’eau", "Lit"],
    ["Cuisine / séjour", "Four"],
    ["SÉJOUR", "Canapé"],
    ["Sejour", "Canapé"],
    ["Salon", "Canapé"],
    ["Salle de bain", "Serviette de bain"],
    ["Salle d’eau", "Serviette de bain"],
    ["Salle d'eau", "Aspirateur"],
    ["WC", "Serviette de bain"],
    ["Toilettes", "Aspirateur"],
    ["Se\u0301jour", "Aspirateur"],
    ["", "Aspirateur"],
  ])("%j offers %s first", (name, first) => {
    expect(inventoryPresets(name)[0].name).toBe(first);
  });

  it("gives the living room its chairs by four and the kitchen its cups by six", () => {
    expect(inventoryPresets("Salon").find((preset) => preset.name === "Chaise")?.quantity).toBe(4);
    expect(inventoryPresets("Cuisine").find((preset) => preset.name === "Tasse")?.quantity).toBe(6);
  });
});

describe("adding an inventory line", () => {
  const lines = [{ id: "a", name: "Télévision", quantity: 1 }];

  it("appends a line with a new id, that name and that quantity", () => {
    const added = addInventoryItem(lines, "Chaise", 4);
    expect(added.slice(0, 1)).toEqual(lines);
    expect(added[1]).toMatchObject({ name: "Chaise", quantity: 4 });
    expect(added[1].id).toMatch(/^[0-9a-f-]{36}$/);
  });

  it.each(["télévision", "TÉLÉVISION", "Télévision"])("adds nothing for %s, the same name after French lower-casing", (name) => {
    expect(addInventoryItem(lines, name, 2)).toEqual(lines);
  });

  it("tells accents apart: an unaccented name is another object", () => {
    expect(addInventoryItem(lines, "Television", 1)).toHaveLength(2);
  });
});

describe("a typed quantity", () => {
  it.each([
    ["3", 3],
    ["0", 0],
    ["", 0],
    ["-2", 0],
    ["abc", 0],
    ["2.5", 2.5],
  ])("%j reads as %d", (text, expected) => {
    expect(typedQuantity(text)).toBe(expected);
  });
});
