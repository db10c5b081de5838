// ReportHandles made of plain fakes that record what an action did.

import type { Inspection, StateDocument } from "../../../../web/document/records";
import type { Screen } from "../../../../web/app/handles";
import type { ReportHandles } from "../../../../web/reports/reportHandles";

export interface FakeAppOptions {
  document: StateDocument;
  current?: Inspection;
  confirm?: boolean;
  /** Replies of host commands by name: a value, or a function that may throw/reject. */
  host?: Record<string, unknown | ((args: Record<string, unknown>) => unknown)>;
  saveFails?: unknown;
}

/** ReportHandles whose document and host replies a test may replace while an action runs. */
export interface FakeReportHandles extends ReportHandles {
  documentRef: { current: StateDocument };
  invoke: ReportHandles["invoke"];
}

export function fakeApp(options: FakeAppOptions) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const notices: { text: string; displayMs?: number }[] = [];
  const saved: StateDocument[] = [];
  const confirmations: string[] = [];
  let screen: Screen = "report";
  let current = options.current;
  const save = async (document: StateDocument) => {
    if (options.saveFails !== undefined) throw options.saveFails;
    saved.push(document);
  };
  const app: FakeReportHandles = {
    documentRef: { current: options.document },
    async persistState(document) {
      app.documentRef.current = document;
      await save(document);
    },
    store: {
      saveState: save,
      async upsertProperty() {
        throw new Error("not used");
      },
      async upsertInspection(document, inspection) {
        const updated = { ...document, inspections: [inspection, ...document.inspections.filter((i) => i.id !== inspection.id)] };
        await save(updated);
        return updated;
      },
    },
    async invoke(cmd, args = {}) {
      calls.push({ cmd, args });
      const reply = options.host?.[cmd];
      return typeof reply === "function" ? reply(args) : reply ?? null;
    },
    showNotice: (text, displayMs) => notices.push({ text, displayMs }),
    setScreen: (next) => (screen = next),
    getCurrentInspection: () => current,
    setCurrentInspection: (inspection) => (current = inspection),
    setRoomIndex: () => {},
    confirm: (message) => {
      confirmations.push(message);
      return options.confirm ?? true;
    },
  };
  return {
    app,
    calls,
    notices,
    saved,
    confirmations,
    get screen() {
      return screen;
    },
    get current() {
      return current;
    },
  };
}
