// The property editor in the real window: a 20-page A4 PDF plan rasterised (seconds a page, the
// first import including the fetch of pdf.js and its worker), the size of the stored dwelling
// and the time from the save click to its notice; then the same save in a document of about
// 100 MB. Figures printed, nothing asserted.
// Run after a build:  tests/e2e/run.sh build/quartela bench/web/editor.bench.mjs
import { test } from "node:test";
import { mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { jsPDF } from "jspdf";
import { By, until } from "selenium-webdriver";
import { makeHome, removeHome, startApp } from "../../harness/window.mjs";
import { readStoredRow, writeStoredRow } from "../../harness/storedRow.mjs";
import { saveAndTime } from "./editor_save.mjs";
import { dwelling, inspectionOf } from "./fixtures.mjs";

const WAIT_MS = 120_000;
const PAGES = 20;

/** A floor plan of `pages` A4 pages: walls, doors, room names and dimensions. */
function planPdf(pages, variant) {
  const pdf = new jsPDF({ unit: "pt", format: "a4" });
  for (let page = 0; page < pages; page++) {
    if (page > 0) pdf.addPage("a4", "portrait");
    pdf.setFontSize(18);
    pdf.text(`Plan ${variant} — niveau ${page + 1}`, 40, 50);
    pdf.setLineWidth(6);
    pdf.rect(50, 90, 495, 690);
    pdf.setLineWidth(3);
    for (let wall = 0; wall < 6; wall++) pdf.line(50 + wall * 80, 90 + (wall % 3) * 230, 50 + wall * 80, 320 + (wall % 3) * 230);
    pdf.setLineWidth(1);
    for (let door = 0; door < 12; door++) pdf.circle(90 + (door % 6) * 80, 150 + Math.floor(door / 6) * 300, 30, "S");
    pdf.setFontSize(10);
    for (let label = 0; label < 24; label++) pdf.text(`Pièce ${label + 1} · ${(8 + label * 0.7).toFixed(1)} m²`, 60 + (label % 4) * 120, 130 + Math.floor(label / 4) * 110);
  }
  return Buffer.from(pdf.output("arraybuffer"));
}

/** Chooses the plan file and times, in the page, the change event until the new previews show (5 ms polling). */
async function importAndTime(app, file, pages) {
  await app.driver.executeScript(`
    const plan = (window.__plan = {});
    const wanted = arguments[0];
    const input = document.querySelector(".plan-editor input[type=file]");
    input.addEventListener("change", () => { plan.chosen = performance.now(); }, { capture: true, once: true });
    const previews = document.querySelector(".plan-page-previews");
    const firstBefore = previews.querySelector("img")?.src;
    const timer = setInterval(() => {
      const images = previews.querySelectorAll("img");
      if (plan.chosen !== undefined && images.length === wanted && images[0].src !== firstBefore) { plan.shown = performance.now(); clearInterval(timer); }
    }, 5);`, pages);
  await (await app.driver.findElement(By.css(".plan-editor input[type=file]"))).sendKeys(file);
  await app.driver.wait(() => app.driver.executeScript("return window.__plan.shown !== undefined"), WAIT_MS);
  return app.driver.executeScript("return window.__plan.shown - window.__plan.chosen");
}

const seconds = (ms) => (ms / 1000).toFixed(2) + " s";

test("property editor benchmark", { timeout: 1_800_000 }, async () => {
  const folder = mkdtempSync(path.join(tmpdir(), "quartela-bench-plan-"));
  // Two versions of the plan, so that each import changes the previews.
  const planFiles = ["A", "B"].map((variant) => {
    const file = path.join(folder, `plan-20-pages-${variant}.pdf`);
    writeFileSync(file, planPdf(PAGES, variant));
    return file;
  });
  const planBytes = statSync(planFiles[0]).size;
  const app = await startApp();
  try {
    await app.driver.wait(until.elementLocated(By.css(".hero")), WAIT_MS);
    await (await app.driver.findElement(By.xpath(`//button[normalize-space(.)="Nouveau bien"]`))).click();
    await (await app.driver.wait(until.elementLocated(By.css("input[name=name]")), WAIT_MS)).sendKeys("Immeuble 20 niveaux");
    await (await app.driver.findElement(By.css("input[name=address]"))).sendKeys("1 place Bellecour, Lyon");
    const cold = await importAndTime(app, planFiles[0], PAGES);
    const warm = [];
    for (let run = 1; run <= 3; run++) warm.push(await importAndTime(app, planFiles[run % 2], PAGES));
    const warmBest = Math.min(...warm);
    const save = (await saveAndTime(app)).ms;
    const stored = JSON.parse(readStoredRow(app.home)).properties[0];
    const pagesBytes = stored.planPages.reduce((sum, page) => sum + page.length, 0);
    console.log(`PDF plan: ${PAGES} A4 pages, file ${(planBytes / 1e3).toFixed(0)} kB`);
    console.log(`rasterise, first import (fetches pdf.js and its worker): ${seconds(cold)}, ${seconds(cold / PAGES)} a page`);
    console.log(`rasterise, later imports (best of 3): ${seconds(warmBest)}, ${seconds(warmBest / PAGES)} a page (all: ${warm.map(seconds).join(", ")})`);
    console.log(`stored dwelling: ${(JSON.stringify(stored).length / 1e6).toFixed(2)} MB of JSON (pages ${(pagesBytes / 1e6).toFixed(2)} MB, PDF ${(stored.planPdfDataUrl.length / 1e6).toFixed(2)} MB)`);
    console.log(`save of that dwelling, click to "Bien créé": ${seconds(save)}`);
  } finally {
    await app.stop();
    rmSync(folder, { recursive: true, force: true });
  }

  // About 100 MB: 10 dwellings and 50 inspections of 100 observations, each with a 20 kB photo.
  const home = makeHome();
  const properties = Array.from({ length: 10 }, (_, d) => dwelling(d));
  const dataUrl = "data:image/jpeg;base64," + "A".repeat(20_000);
  const document = { properties, inspections: Array.from({ length: 50 }, (_, n) => inspectionOf(n, properties[n % 10], 100, dataUrl)) };
  writeStoredRow(home, document);
  const big = await startApp({ home });
  try {
    const size = readStoredRow(home).length;
    const card = `.property-open[aria-label="Modifier ${properties[0].name}"]`;
    const times = [];
    for (let run = 0; run < 3; run++) {
      await (await big.driver.wait(until.elementLocated(By.css(card)), WAIT_MS)).click();
      await big.driver.wait(until.elementLocated(By.css(".property-editor")), WAIT_MS);
      times.push((await saveAndTime(big)).ms);
    }
    console.log(`document of ${(size / 1e6).toFixed(1)} MB: save of a dwelling, click to "Bien modifié": ${times.map(seconds).join(", ")}`);
  } finally {
    await big.stop();
    removeHome(home);
  }
});
