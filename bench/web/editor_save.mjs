// The property editor's save as the window benchmarks time it: in the page, from the click on
// the editor's submit button to the first "Bien …" notice that follows (5 ms polling).
import { By } from "selenium-webdriver";

const WAIT_MS = 120_000;

/** Stamps, in the page, the click on the editor's submit button and the first notice that follows. */
const watchSave = (app) =>
  app.driver.executeScript(`
    const save = (window.__save = {});
    document.addEventListener("click", (event) => { if (event.target.closest(".property-editor button[type=submit]")) save.clicked = performance.now(); }, { capture: true });
    const timer = setInterval(() => {
      const toast = document.querySelector(".toast");
      if (save.clicked !== undefined && toast && /^Bien/.test(toast.textContent)) { save.notice = performance.now(); save.text = toast.textContent; clearInterval(timer); }
    }, 5);`);

/** Clicks the open editor's save once no notice shows; gives { ms, notice } (the notice's text). */
export async function saveAndTime(app) {
  await app.driver.wait(async () => (await app.driver.findElements(By.css(".toast"))).length === 0, WAIT_MS);
  await watchSave(app);
  await (await app.driver.findElement(By.css(".property-editor button[type=submit]"))).click();
  await app.driver.wait(() => app.driver.executeScript("return window.__save.notice !== undefined"), WAIT_MS);
  return app.driver.executeScript("return { ms: window.__save.notice - window.__save.clicked, notice: window.__save.text }");
}
