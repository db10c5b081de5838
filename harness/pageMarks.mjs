// The names of the marks that the page sets on its performance timeline, as the journeys and the
// benchmarks wait for them (web/frame/App.tsx, web/document/store.ts, web/app/importPoll.ts,
// web/pairing/desktopPairing.ts; tests/web/app/harnessAgreement.test.ts holds them equal).

/** The load has delivered the stored document; the page saves nothing before. */
export const DOCUMENT_LOADED_MARK = "quartela:document-loaded";
/** The loaded document is first drawn. */
export const DOCUMENT_DRAWN_MARK = "quartela:document-drawn";
/** The steps of the load. */
export const LOAD_MARKS = {
  start: "quartela:load-start",
  storedRead: "quartela:load-stored-read",
  storedParsed: "quartela:load-stored-parsed",
  importsRead: "quartela:load-imports-read",
  folded: "quartela:load-folded",
};
/** The latest ended tick of the revision poll, with `detail.startedAt`. */
export const IMPORT_POLL_TICK_MARK = "quartela:poll-tick";
/** The latest ended tick of the pairing dialog's watch, with `detail.startedAt`. */
export const PAIRING_POLL_TICK_MARK = "quartela:pairing-poll-tick";
