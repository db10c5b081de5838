// The single notice line: one text at a time; a notice with a display time starts its own timer,
// which empties the line whatever is shown when it fires. Timers are never cancelled.

import type { ShowNotice } from "./handles";

export const HELP_NOTICE = "Pour conserver vos dossiers, exportez régulièrement une sauvegarde depuis Paramètres.";

export function createShowNotice(
  setText: (text: string) => void,
  schedule: (clear: () => void, delayMs: number) => unknown = (clear, delayMs) => setTimeout(clear, delayMs),
): ShowNotice {
  return (text, displayMs) => {
    setText(text);
    if (displayMs !== undefined) schedule(() => setText(""), displayMs);
  };
}
