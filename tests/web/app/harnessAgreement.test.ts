// The end-to-end harness (harness/, plain JavaScript run by node) names the page's marks and
// writes the page's row itself: it must use the page's very names and statements.

import { describe, expect, it } from "vitest";
import * as marks from "../../../harness/pageMarks.mjs";
import * as storedRow from "../../../harness/storedRow.mjs";
import { IMPORT_POLL_TICK_MARK } from "../../../web/app/importPoll";
import { CREATE_STATE_TABLE, DATABASE_NAME, LOAD_MARKS, SELECT_STATE, UPSERT_STATE } from "../../../web/document/store";
import { DOCUMENT_DRAWN_MARK, DOCUMENT_LOADED_MARK } from "../../../web/frame/App";
import { PAIRING_POLL_TICK_MARK } from "../../../web/pairing/desktopPairing";

describe("the end-to-end harness", () => {
  it("waits for the marks the page sets", () => {
    expect({ ...marks }).toEqual({ DOCUMENT_LOADED_MARK, DOCUMENT_DRAWN_MARK, LOAD_MARKS, IMPORT_POLL_TICK_MARK, PAIRING_POLL_TICK_MARK });
  });

  it("seeds and reads the stored row with the page's statements", () => {
    expect({
      DATABASE_NAME: storedRow.DATABASE_NAME,
      CREATE_STATE_TABLE: storedRow.CREATE_STATE_TABLE,
      SELECT_STATE: storedRow.SELECT_STATE,
      UPSERT_STATE: storedRow.UPSERT_STATE,
    }).toEqual({ DATABASE_NAME, CREATE_STATE_TABLE, SELECT_STATE, UPSERT_STATE });
  });
});
