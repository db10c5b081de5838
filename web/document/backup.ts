// The backup export: the whole document in an indented JSON file handed to the web view's download.

import type { StateDocument } from "./records";

export interface BackupFile {
  fileName: string;
  text: string;
}

/** The backup of `document` made at `now`: its file name (UTC day) and its text, indented by two spaces. */
export function backupFile(document: StateDocument, now: Date): BackupFile {
  const exportedAt = now.toISOString();
  return {
    fileName: `sauvegarde-edl-${exportedAt.slice(0, 10)}.json`,
    text: JSON.stringify({ schema: 1, exportedAt, data: document }, null, 2),
  };
}

/** Hands the backup of `document` to the web view as a download; reports nothing. */
export function exportBackup(document: StateDocument): void {
  const { fileName, text } = backupFile(document, new Date());
  const url = URL.createObjectURL(new Blob([text], { type: "application/json" }));
  const link = window.document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.click();
  URL.revokeObjectURL(url);
}
