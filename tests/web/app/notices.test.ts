import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createShowNotice } from "../../../web/app/notices";

describe("the notice line", () => {
  let shown: string;
  beforeEach(() => {
    vi.useFakeTimers();
    shown = "";
  });
  afterEach(() => vi.useRealTimers());

  it("is emptied by the first pending timer, whatever notice is shown then", () => {
    const showNotice = createShowNotice((text) => (shown = text));
    showNotice("Bien créé", 2300);
    vi.advanceTimersByTime(1000);
    showNotice("Bien supprimé", 2500);
    expect(shown).toBe("Bien supprimé");
    vi.advanceTimersByTime(1299);
    expect(shown).toBe("Bien supprimé");
    vi.advanceTimersByTime(1);
    expect(shown).toBe("");
  });

  it("keeps a notice without display time until another replaces it", () => {
    const showNotice = createShowNotice((text) => (shown = text));
    showNotice("Pour conserver vos dossiers, exportez régulièrement une sauvegarde depuis Paramètres.");
    vi.advanceTimersByTime(60_000);
    expect(shown).toBe("Pour conserver vos dossiers, exportez régulièrement une sauvegarde depuis Paramètres.");
    showNotice("Bien modifié", 2300);
    vi.advanceTimersByTime(2300);
    expect(shown).toBe("");
  });
});
