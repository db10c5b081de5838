// The revision poll: every tick asks the host for the upload folder's signature and, when it
// changed, folds the stored uploads into the latest document and saves the result.

import type { StateDocument } from "../document/records";
import type { HostInvoke } from "../document/store";
import { markPollTick } from "./pollTicks";

export const IMPORT_POLL_INTERVAL_MS = 2500;
/** Marked as each tick ends (see markPollTick), whatever it found. */
export const IMPORT_POLL_TICK_MARK = "quartela:poll-tick";

export interface ImportPollDeps {
  invoke: HostInvoke;
  documentRef: { readonly current: StateDocument };
  /** Folds every stored upload into the document that the function gives once the host has listed them. */
  mergeImportedPackets(document: () => StateDocument): Promise<StateDocument>;
  /** Makes a document current (`documentRef`, then `currentDocument`). */
  makeCurrent(document: StateDocument): void;
  saveState(document: StateDocument): Promise<void>;
}

/**
 * One tick; ticks do not wait for each other. The new revision is recorded before the fold, so a
 * later tick that sees it again does nothing, and a failed fold is retried only when the folder
 * changes again. Failures are not reported.
 */
export function createImportPoll(deps: ImportPollDeps): { tick(): Promise<void>; lastRevision(): string | undefined } {
  let lastImportRevision: string | undefined;

  async function tick(): Promise<void> {
    const startedAt = performance.now();
    try {
      await look();
    } finally {
      markPollTick(IMPORT_POLL_TICK_MARK, startedAt);
    }
  }

  async function look(): Promise<void> {
    let revision: string;
    try {
      revision = String(await deps.invoke("import_revision", {}));
    } catch {
      return;
    }
    if (revision === lastImportRevision) return;
    lastImportRevision = revision;
    let current: StateDocument;
    let folded: StateDocument;
    try {
      // The host's list is folded into the document current when it arrives, never into an
      // older one: an action that made a new document current meanwhile is kept.
      folded = await deps.mergeImportedPackets(() => (current = deps.documentRef.current));
    } catch {
      return;
    }
    if (folded === current! || JSON.stringify(folded) === JSON.stringify(current!)) return;
    deps.makeCurrent(folded);
    deps.saveState(folded).catch(() => {});
  }

  return { tick, lastRevision: () => lastImportRevision };
}
