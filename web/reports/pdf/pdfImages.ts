// Images of the report: data URLs embedded as they are (JPEG data is copied into the file, never
// re-encoded). Only inline base64 data URLs are read: anything else counts as an image that
// cannot be embedded, so that no stored text ever makes the library fetch an address.

import type { jsPDF } from "jspdf";
import { dataUrlBytes } from "../../app/dataUrlBytes";

export type ImageFormat = "JPEG" | "PNG";

/** The format a stored image is drawn as: PNG for a PNG data URL, JPEG for anything else. */
export function imageFormat(dataUrl: string): ImageFormat {
  return dataUrl.startsWith("data:image/png") ? "PNG" : "JPEG";
}

/** The bytes of an inline base64 data URL; throws for anything else. */
function imageBytes(dataUrl: string): Uint8Array {
  const bytes = dataUrlBytes(dataUrl);
  if (!bytes) throw new Error("Image non intégrée : ce n’est pas une image en ligne.");
  return bytes;
}

/** Start-of-frame markers: every SOFn but DHT (C4), JPG (C8) and DAC (CC). */
const isStartOfFrame = (marker: number): boolean =>
  marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;

/**
 * The frame size of a JPEG, read from its markers; none when the bytes are no JPEG or end before
 * their frame header. The library embeds any bytes it is given as a JPEG, so this is the test
 * that keeps a broken photo out of the file.
 */
export function jpegFrameSize(bytes: Uint8Array): { width: number; height: number } | undefined {
  if (bytes[0] !== 0xff || bytes[1] !== 0xd8) return undefined;
  let at = 2;
  while (at + 3 < bytes.length) {
    if (bytes[at] !== 0xff) return undefined;
    const marker = bytes[at + 1];
    if (marker === 0xff) {
      at += 1; // fill byte
      continue;
    }
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      at += 2; // markers without a length
      continue;
    }
    if (marker === 0xd9 || marker === 0xda) return undefined; // end or scan before any frame
    const length = (bytes[at + 2] << 8) | bytes[at + 3];
    if (isStartOfFrame(marker)) {
      if (at + 9 >= bytes.length) return undefined;
      const height = (bytes[at + 5] << 8) | bytes[at + 6];
      const width = (bytes[at + 7] << 8) | bytes[at + 8];
      const components = bytes[at + 9];
      const usable = width > 0 && height > 0 && [1, 3, 4].includes(components);
      return usable ? { width, height } : undefined;
    }
    at += 2 + length;
  }
  return undefined;
}

/**
 * Embeds the images of one report. The same data URL drawn twice is stored once. Aliases are
 * given here: the library's own alias is a hash of part of the bytes, which two different
 * photos can share.
 */
export class ReportImages {
  private readonly embedded = new Map<string, { alias: string; bytes: Uint8Array }>();

  constructor(private readonly doc: jsPDF) {}

  /** Draws the image stretched to the box; throws when it cannot be embedded in that format. */
  draw(dataUrl: string, format: ImageFormat, x: number, y: number, width: number, height: number): void {
    const known = this.embedded.get(dataUrl);
    if (known) {
      this.doc.addImage(known.bytes, format, x, y, width, height, known.alias, "FAST");
      return;
    }
    const image = { alias: `image-${this.embedded.size + 1}`, bytes: imageBytes(dataUrl) };
    if (format === "JPEG" && !jpegFrameSize(image.bytes)) throw new Error("Image JPEG illisible.");
    this.doc.addImage(image.bytes, format, x, y, width, height, image.alias, "FAST");
    this.embedded.set(dataUrl, image);
  }

  /** Draws the image when it can be embedded; false when it cannot. */
  tryDraw(dataUrl: string, format: ImageFormat, x: number, y: number, width: number, height: number): boolean {
    try {
      this.draw(dataUrl, format, x, y, width, height);
      return true;
    } catch {
      return false;
    }
  }
}
