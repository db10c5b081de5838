// The report screen as the window benchmarks time it: from the click on an inspection's row in
// "Mes états des lieux" to the report drawn with every image decoded, timed in the page.

/**
 * Opens the report of the inspection whose row shows every text of `rowTexts`, `opens` times
 * (going back to the list each time); gives each open's time in ms, the first one included.
 */
export async function openReportTimed(app, rowTexts, opens) {
  const result = await app.inPage(
    `const [rowTexts, opens, done] = arguments;
     const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
     const menu = (label) => [...document.querySelectorAll(".sidebar .nav")].find((b) => b.textContent.startsWith(label));
     (async () => {
       const times = [];
       for (let open = 0; open < opens; open++) {
         menu("Mes états des lieux").click();
         let row;
         for (const limit = performance.now() + 60_000; !row && performance.now() < limit; ) {
           await frame();
           row = [...document.querySelectorAll(".inspection-open")].find((b) => rowTexts.every((text) => b.textContent.includes(text)));
         }
         if (!row) throw new Error("the inspection's row did not appear");
         const began = performance.now();
         row.click();
         for (;;) {
           await frame();
           const images = [...document.querySelectorAll(".report-paper img")];
           if (images.length > 0 && images.every((image) => image.complete)) break;
         }
         await Promise.all([...document.querySelectorAll(".report-paper img")].map((image) => image.decode().catch(() => {})));
         await frame();
         times.push(performance.now() - began);
       }
       done({ times });
     })().catch((error) => done({ error: String(error) }));`,
    rowTexts,
    opens,
  );
  if (result.error) throw new Error(result.error);
  return result.times;
}
