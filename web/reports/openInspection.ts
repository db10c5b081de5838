import type { Inspection } from "../document/records";
import type { ReportHandles } from "./reportHandles";

/** Shows an inspection's report: it becomes the open one, on its first room. Nothing is saved. */
export function openInspection(app: Pick<ReportHandles, "setCurrentInspection" | "setRoomIndex" | "setScreen">, inspection: Inspection): void {
  app.setCurrentInspection(inspection);
  app.setRoomIndex(0);
  app.setScreen("report");
}
