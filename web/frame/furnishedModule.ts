import type { CoreHandles } from "../app/handles";

const FURNISHED_ON_NOTICE = "Module Inventaire meublé activé.";
const FURNISHED_OFF_NOTICE = "Module Inventaire meublé désactivé.";

/** Flips the furnished-inventory option of the latest document, saves it and says so. */
export async function toggleFurnishedModule(app: Pick<CoreHandles, "documentRef" | "persistState" | "showNotice">): Promise<void> {
  const enabled = app.documentRef.current.furnishedInventoryEnabled !== true;
  await app.persistState({ ...app.documentRef.current, furnishedInventoryEnabled: enabled });
  app.showNotice(enabled ? FURNISHED_ON_NOTICE : FURNISHED_OFF_NOTICE, 2500);
}
