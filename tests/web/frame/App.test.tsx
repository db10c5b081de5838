// @vitest-environment jsdom
// The App over a real SQLite file (the store's test host) with the host's revision command.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../../../web/frame/App";
import { createSqlHost, type SqlHost } from "../document/support/sqlHost";

let host: SqlHost;
let revision: string | Error;
/** When set, the next row-1 upsert fails with this text. */
let upsertError: string | undefined;

function startApp() {
  const invoke = (cmd: string, args?: Record<string, unknown>) => {
    if (upsertError !== undefined && String(args?.query).startsWith("INSERT")) {
      const error = upsertError;
      upsertError = undefined;
      return Promise.reject(error);
    }
    if (cmd !== "import_revision") return host.invoke(cmd, args);
    host.calls.push(cmd);
    return revision instanceof Error ? Promise.reject(revision.message) : Promise.resolve(revision);
  };
  return render(<App invoke={invoke} />);
}

const storedDocument = () => JSON.parse(host.rows()[0].data_json);
const flush = () => act(async () => await vi.advanceTimersByTimeAsync(0));

beforeEach(() => {
  vi.useFakeTimers();
  host = createSqlHost();
  revision = "";
  upsertError = undefined;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  host.close();
});

const dwelling = (id: string, name: string) => ({ id, name, address: "1 rue", type: "Maison", surface: "", rooms: [], createdAt: "2025-01-01T00:00:00.000Z" });

describe("the App", () => {
  it("shows the stored document after the load: three cards at most on the home and the counts", async () => {
    host.run("CREATE TABLE app_state (id INTEGER PRIMARY KEY CHECK (id = 1), data_json TEXT NOT NULL)");
    const properties = ["A", "B", "C", "D"].map((name) => dwelling("p" + name, "Bien " + name));
    host.run("INSERT INTO app_state VALUES (1, ?)", JSON.stringify({ properties, inspections: [] }));
    const { container } = startApp();
    expect(screen.getByText("Votre premier bien vous attend")).toBeTruthy();
    await flush();
    expect([...container.querySelectorAll(".property-card strong")].map((node) => node.textContent)).toEqual(["Bien A", "Bien B", "Bien C"]);
    expect(container.querySelector(".hero")).toBeNull();
    expect(container.querySelector(".nav.active")!.textContent).toBe("Accueil");
    fireEvent.click(screen.getByText("Voir tous les biens", { exact: false }));
    expect(container.querySelectorAll(".property-card")).toHaveLength(4);
    expect(screen.getByText("4 logements enregistrés localement")).toBeTruthy();
  });

  it("flips the furnished option twice: saved false, not absent, with each notice", async () => {
    const { container } = startApp();
    await flush();
    fireEvent.click(screen.getByText("Paramètres"));
    fireEvent.click(screen.getByText("Activer le module"));
    await flush();
    expect(storedDocument().furnishedInventoryEnabled).toBe(true);
    expect(container.querySelector(".toast")!.textContent).toBe("Module Inventaire meublé activé.");
    fireEvent.click(screen.getByText("Désactiver"));
    await flush();
    expect(storedDocument().furnishedInventoryEnabled).toBe(false);
    expect(container.querySelector(".toast")!.textContent).toBe("Module Inventaire meublé désactivé.");
    await act(async () => await vi.advanceTimersByTimeAsync(2500));
    expect(container.querySelector(".toast")).toBeNull();
  });

  it("a failed save of the furnished switch shows no notice; the next flip is written", async () => {
    const { container } = startApp();
    await flush();
    fireEvent.click(screen.getByText("Paramètres"));
    upsertError = "database or disk is full";
    fireEvent.click(screen.getByText("Activer le module"));
    await flush();
    expect(host.rows()).toEqual([]);
    expect(container.querySelector(".toast")).toBeNull();
    fireEvent.click(screen.getByText("Désactiver"));
    await flush();
    expect(storedDocument().furnishedInventoryEnabled).toBe(false);
    expect(container.querySelector(".toast")!.textContent).toBe("Module Inventaire meublé désactivé.");
  });

  it("after a failed load saves nothing and runs no poll", async () => {
    host.run("CREATE TABLE app_state (id INTEGER PRIMARY KEY CHECK (id = 1), data_json TEXT NOT NULL)");
    host.run("INSERT INTO app_state VALUES (1, ?)", "not a document");
    const { container } = startApp();
    await flush();
    fireEvent.click(screen.getByText("Paramètres"));
    fireEvent.click(screen.getByText("Activer le module"));
    await flush();
    await act(async () => await vi.advanceTimersByTimeAsync(10_000));
    expect(host.rows()).toEqual([{ id: 1, data_json: "not a document" }]);
    expect(container.querySelector(".toast")).toBeNull();
    expect(host.calls.filter((call) => call === "import_revision")).toEqual([]);
  });

  it("folds an upload at the first poll after the load and saves the result", async () => {
    const { container } = startApp();
    await flush();
    host.imports.push({ exportedAt: "2025-02-01T10:00:00.000Z", data: { packetId: "k1", properties: [dwelling("p1", "Reçu")], inspections: [] } });
    revision = "1:abc";
    await act(async () => await vi.advanceTimersByTimeAsync(2499));
    expect(container.querySelectorAll(".property-card")).toHaveLength(0);
    await act(async () => await vi.advanceTimersByTimeAsync(1));
    expect(container.querySelector(".property-card strong")!.textContent).toBe("Reçu");
    expect(storedDocument().properties.map((p: { name: string }) => p.name)).toEqual(["Reçu"]);
  });

  it("keeps the help notice until another notice comes", async () => {
    const { container } = startApp();
    await flush();
    fireEvent.click(screen.getByText("En savoir plus", { exact: false }));
    await act(async () => await vi.advanceTimersByTimeAsync(60_000));
    expect(container.querySelector(".toast")!.textContent).toBe(
      "Pour conserver vos dossiers, exportez régulièrement une sauvegarde depuis Paramètres.",
    );
  });
});
