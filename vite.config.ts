import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { defineConfig } from "vite";
import type { Plugin } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

// The build output goes to the build folder, never into the sources: CMake names its own
// folder in QUARTELA_DIST; `npm run build` alone writes to build/dist.
const outDir = process.env.QUARTELA_DIST ?? fileURLToPath(new URL("./build/dist", import.meta.url));

/**
 * pdf.js fetches these on demand while it reads a PDF plan (character maps, the standard fonts a
 * PDF may name without embedding, image decoders); they are stored with the page's assets.
 */
function pdfRendererData(): Plugin {
  const source = join("node_modules", "pdfjs-dist");
  return {
    name: "quartela-pdf-renderer-data",
    apply: "build",
    generateBundle() {
      for (const folder of ["cmaps", "standard_fonts", "wasm"]) {
        for (const file of readdirSync(join(source, folder))) {
          this.emitFile({ type: "asset", fileName: `assets/pdfjs/${folder}/${file}`, source: readFileSync(join(source, folder, file)) });
        }
      }
    },
  };
}

// The page is served by the host from its stored assets at the root of its own scheme.
export default defineConfig({
  root: "web",
  base: "/",
  plugins: [react(), pdfRendererData()],
  build: {
    outDir,
    emptyOutDir: true,
    target: "es2022",
    assetsDir: "assets",
  },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  test: {
    root: ".",
    include: ["tests/web/**/*.test.ts", "tests/web/**/*.test.tsx"],
    environment: "node",
    setupFiles: ["tests/web/setup.ts"],
    // Limits far above what a test needs (some build real PDFs): a loaded machine only slows them.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    // Calendar dates are shown as the local date of their midnight UTC: fix the zone for the tests.
    env: { TZ: "UTC" },
  },
});
