/** The text of a failure for a notice: a host's error text, an error's message, else "erreur inconnue". */
export function failureText(failure: unknown): string {
  const text = failure instanceof Error ? failure.message : typeof failure === "string" ? failure : "";
  return text === "" ? "erreur inconnue" : text;
}
