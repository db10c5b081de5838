// The report is drawn in the PDF standard Helvetica fonts with their WinAnsi (Windows-1252)
// encoding and no embedded font. jsPDF writes a string holding any other character as UTF-16,
// which the standard fonts show as garbage for the whole line, so every text goes through
// `pdfText` first: WinAnsi characters are kept (accents, "œ", both apostrophes, "·", "°", "€",
// "²", dashes), a few common symbols get an ASCII look-alike ("→" becomes "->"), accented
// letters outside WinAnsi lose their accent ("ő" → "o"), and whatever is still left (emoji,
// other scripts) becomes one "?" per character as the user sees it.

const WIN_ANSI_BEYOND_LATIN1 = new Set("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");

const STAND_INS: Readonly<Record<string, string>> = {
  "→": "->",
  "←": "<-",
  "↔": "<->",
  "⇒": "=>",
  "⇐": "<=",
  "−": "-",
  "‐": "-",
  "‑": "-",
  "‒": "-",
  "―": "—",
  "≤": "<=",
  "≥": ">=",
  "≠": "!=",
  "≈": "~",
  "✓": "v",
  "✔": "v",
  "✗": "x",
  "✘": "x",
  "′": "'",
  "″": '"',
  "ʼ": "’",
  // Latin letters without a decomposition to their plain form
  Ł: "L",
  ł: "l",
  Đ: "D",
  đ: "d",
  ı: "i",
};

/** The stand-in for a character that neither WinAnsi nor a look-alike can show. */
const UNPRINTABLE_STAND_IN = "?";

function isWinAnsi(character: string): boolean {
  const code = character.codePointAt(0) ?? 0;
  return (code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff) || WIN_ANSI_BEYOND_LATIN1.has(character);
}

const allWinAnsi = (text: string): boolean => [...text].every(isWinAnsi);

const graphemes = new Intl.Segmenter("fr", { granularity: "grapheme" });

function printableGrapheme(grapheme: string): string {
  if (allWinAnsi(grapheme)) return grapheme;
  if (/^\s$/u.test(grapheme)) return " ";
  const standIn = STAND_INS[grapheme];
  if (standIn !== undefined) return standIn;
  // Invisible format characters (zero-width joiners and spaces, marks left alone) show nothing.
  if (/^[\p{Cf}\p{M}]+$/u.test(grapheme)) return "";
  const withoutMarks = grapheme.normalize("NFKD").replace(/\p{M}/gu, "");
  if (withoutMarks !== "" && allWinAnsi(withoutMarks)) return withoutMarks;
  return UNPRINTABLE_STAND_IN;
}

/**
 * A text the standard fonts can draw. With `multiline`, line breaks are kept (for texts split
 * into lines); otherwise they become blanks. Other control characters are dropped.
 */
export function pdfText(value: unknown, { multiline = false }: { multiline?: boolean } = {}): string {
  const text = String(value ?? "")
    .normalize("NFC")
    .replace(/\r\n?/g, "\n")
    .replace(/\t/g, " ")
    .replace(/\n/g, multiline ? "\n" : " ")
    .replace(/\p{Cc}/gu, (control) => (control === "\n" ? control : ""));
  let printable = "";
  for (const { segment } of graphemes.segment(text)) {
    printable += segment === "\n" ? segment : printableGrapheme(segment);
  }
  return printable;
}
