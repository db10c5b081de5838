// The X screen of the journeys, read from the file in which Xvfb keeps it (tests/e2e/run.sh): for
// what WebDriver cannot see, such as GTK widgets drawn in the page's place.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { encodePng } from "./fixtures.mjs";
import { artifactsDir } from "./window.mjs";

/** Where the window titled `title` is on the screen: { x, y, width, height }. */
export function windowRect(title) {
  const info = execFileSync("xwininfo", ["-name", title], { encoding: "utf8" });
  const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)[1]);
  return { x: field("Absolute upper-left X"), y: field("Absolute upper-left Y"), width: field("Width"), height: field("Height") };
}

/** The pixels of `rect` on the screen, cut to the screen, as { width, height, rgb } (3 bytes a pixel, row by row). */
export function screenPixels(rect) {
  const file = process.env.QUARTELA_E2E_SCREEN;
  if (!file) throw new Error("QUARTELA_E2E_SCREEN is not set: run the journeys through tests/e2e/run.sh");
  const xwd = readFileSync(file);
  const field = (index) => xwd.readUInt32BE(index * 4);
  const [headerSize, byteOrder, bitsPerPixel, bytesPerLine, colours] = [field(0), field(7), field(11), field(12), field(19)];
  if (bitsPerPixel !== 32 || byteOrder !== 0) throw new Error("unexpected screen format: " + [bitsPerPixel, byteOrder]);
  const x = Math.max(rect.x, 0);
  const y = Math.max(rect.y, 0);
  const width = Math.min(rect.x + rect.width, field(4)) - x;
  const height = Math.min(rect.y + rect.height, field(5)) - y;
  const first = headerSize + colours * 12;
  const rgb = Buffer.alloc(width * height * 3);
  for (let row = 0; row < height; row++) {
    for (let column = 0; column < width; column++) {
      const at = first + (y + row) * bytesPerLine + (x + column) * 4; // blue, green, red, unused
      rgb.set([xwd[at + 2], xwd[at + 1], xwd[at]], (row * width + column) * 3);
    }
  }
  return { width, height, rgb };
}

/** Writes the window titled `title` as it shows on the screen to the artifacts as `name`.png; gives the file. */
export function screenshotWindow(title, name) {
  const image = screenPixels(windowRect(title));
  mkdirSync(artifactsDir, { recursive: true });
  const file = path.join(artifactsDir, name + ".png");
  writeFileSync(file, encodePng(image.width, image.height, image.rgb));
  return file;
}

/** The French text that OCR (tesseract) reads in the picture `file`, its blanks and line ends as single spaces. */
export function readText(file) {
  const text = execFileSync("tesseract", [file, "stdout", "-l", "fra"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  return text.replace(/\s+/g, " ").trim();
}
