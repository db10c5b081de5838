// The PDF report and the report screen in the real window, for an exit inspection with 100
// photos (real JPEGs of about 300 kB, encoded by the web view's canvas), 3 plan pages and both
// signatures. Prints figures; asserts nothing.
// Run after a build:  tests/e2e/run.sh build/quartela bench/web/report.bench.mjs
//
//   buildInspectionPdf: seconds, MB/s of embedded JPEG bytes, file size against those bytes
//   report screen: time from the click on the inspection's row to the report drawn with every
//   image decoded
import { test } from "node:test";
import { resolve } from "node:path";
import { pageBundle } from "./page_bundle.mjs";
import { openReportTimed } from "./report_screen.mjs";
import { median } from "../shell/launch_support.mjs";
import { startApp } from "../../harness/window.mjs";
import { IMPORT_POLL_TICK_MARK } from "../../harness/pageMarks.mjs";
import { IDS, placeUpload, reportDocument } from "../../harness/fixtures.mjs";

const PHOTOS = 100;
const RUNS = 3;

// Photographs stand-ins: noisy gradients with shapes, JPEG at quality 0.92, each one different.
const MAKE_JPEGS = `
  const [count, width, height, quality, done] = arguments;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  const images = [];
  let seed = 7;
  const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  for (let n = 0; n < count; n++) {
    const gradient = context.createLinearGradient(0, 0, width, height);
    gradient.addColorStop(0, "hsl(" + (n * 37) % 360 + ",40%,70%)");
    gradient.addColorStop(1, "hsl(" + (n * 71) % 360 + ",35%,35%)");
    context.fillStyle = gradient;
    context.fillRect(0, 0, width, height);
    for (let s = 0; s < 60; s++) {
      context.fillStyle = "hsla(" + Math.floor(random() * 360) + ",45%," + Math.floor(20 + random() * 60) + "%,0.5)";
      context.fillRect(random() * width, random() * height, random() * width / 3, random() * height / 3);
    }
    const pixels = context.getImageData(0, 0, width, height);
    for (let i = 0; i < pixels.data.length; i += 4) {
      const grain = (random() - 0.5) * 34;
      pixels.data[i] += grain; pixels.data[i + 1] += grain; pixels.data[i + 2] += grain;
    }
    context.putImageData(pixels, 0, 0);
    images.push(canvas.toDataURL("image/jpeg", quality));
  }
  done(images);`;

const jpegBytes = (dataUrl) => Math.floor(((dataUrl.length - dataUrl.indexOf(",") - 1) * 3) / 4);

test("report benchmark", { timeout: 900_000 }, async () => {
  const bundle = await pageBundle("__reportBench", { pdf: "web/reports/pdf/buildInspectionPdf.ts" });
  const app = await startApp();
  try {
    const photos = await app.inPage(MAKE_JPEGS, PHOTOS, 1024, 768, 0.92);
    const planPages = await app.inPage(MAKE_JPEGS, 3, 1400, 990, 0.78);
    const document = reportDocument({ planPages, photoDataUrls: photos });
    const exit = document.inspections.find((inspection) => inspection.id === IDS.exit);
    const embedded = [...new Set([...photos, ...planPages, exit.meterPhotos.water[0].dataUrl])];
    const imageBytes = embedded.reduce((sum, dataUrl) => sum + jpegBytes(dataUrl), 0);
    console.log(`${PHOTOS} photos of ${(jpegBytes(photos[0]) / 1e3).toFixed(0)}-${(Math.max(...photos.map(jpegBytes)) / 1e3).toFixed(0)} kB, 3 plan pages; JPEG bytes embedded: ${(imageBytes / 1e6).toFixed(1)} MB`);

    await app.driver.executeScript(bundle);
    const figures = await app.inPage(
      `const [inspection, property, entry, done] = arguments;
       const { buildInspectionPdf } = window.__reportBench.pdf;
       const times = [];
       let size = 0, pages = 0;
       buildInspectionPdf(inspection, property, entry); // warm-up
       for (let run = 0; run < ${RUNS}; run++) {
         const began = performance.now();
         const doc = buildInspectionPdf(inspection, property, entry);
         const built = performance.now();
         const uri = doc.output("datauristring");
         times.push({ build: built - began, total: performance.now() - began });
         size = Math.floor(((uri.length - uri.indexOf(",") - 1) * 3) / 4);
         pages = doc.getNumberOfPages();
       }
       done({ times, size, pages });`,
      exit,
      document.properties[0],
      document.inspections.find((inspection) => inspection.id === IDS.entry),
    );
    const total = median(figures.times.map((time) => time.total));
    const layout = median(figures.times.map((time) => time.build));
    console.log(`buildInspectionPdf + data URI: ${(total / 1000).toFixed(2)} s (layout ${(layout / 1000).toFixed(2)} s), ${figures.pages} pages`);
    console.log(`image bytes through the builder: ${(imageBytes / 1e6 / (total / 1000)).toFixed(1)} MB/s`);
    console.log(`PDF size: ${(figures.size / 1e6).toFixed(2)} MB = ${(figures.size / imageBytes).toFixed(3)} × the JPEG bytes`);

    // The report screen: the upload lands in the imports folder, the revision poll folds it in.
    placeUpload(app.home, document);
    await app.waitForPollTicks(IMPORT_POLL_TICK_MARK);
    // The first open is left out: the screen's code and the images are then met for the first time.
    const opened = (await openReportTimed(app, ["— sortie", "01/07/2025"], RUNS + 1)).slice(1);
    console.log(`report screen of that inspection, click to drawn with images decoded: ${median(opened).toFixed(0)} ms (median of ${RUNS})`);
  } finally {
    await app.stop();
  }
});
