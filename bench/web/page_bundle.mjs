// Bundles modules of the page with rolldown (Vite's bundler) into one script that a benchmark
// runs in the real window: each module's exports land on window[globalName] under its key.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { build } from "rolldown";

/** `modules` maps a key to a path from the repository's root, e.g. { documentLayer: "web/document/index.ts" }. */
export async function pageBundle(globalName, modules) {
  const folder = mkdtempSync(join(tmpdir(), "quartela-bench-"));
  try {
    const entry = join(folder, "entry.mjs");
    const keys = Object.keys(modules);
    writeFileSync(
      entry,
      keys.map((key, n) => `import * as m${n} from ${JSON.stringify(resolve(modules[key]))};`).join("\n") +
        `\nwindow[${JSON.stringify(globalName)}] = { ${keys.map((key, n) => `${JSON.stringify(key)}: m${n}`).join(", ")} };`,
    );
    const file = join(folder, "bundle.js");
    await build({ input: entry, platform: "browser", logLevel: "silent", output: { file, format: "iife" } });
    return readFileSync(file, "utf8");
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
