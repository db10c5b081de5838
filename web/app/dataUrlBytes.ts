const BASE64_DATA_URL = /^data:[^,]*;base64,/;

/**
 * The bytes of an inline base64 data URL; none for any other text (an address, a data URL
 * without base64), so that no stored text ever makes a library fetch something. Throws when the
 * base64 text is broken.
 */
export function dataUrlBytes(dataUrl: unknown): Uint8Array | undefined {
  const text = typeof dataUrl === "string" ? dataUrl : "";
  const header = BASE64_DATA_URL.exec(text);
  if (!header) return undefined;
  const base64 = text.slice(header[0].length);
  const fromBase64 = (Uint8Array as unknown as { fromBase64?: (text: string) => Uint8Array }).fromBase64;
  if (fromBase64) return fromBase64(base64);
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index++) bytes[index] = binary.charCodeAt(index);
  return bytes;
}
