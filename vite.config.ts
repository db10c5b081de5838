import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

// The build output goes to the build folder, never into the sources: CMake names its own
// folder in QUARTELA_DIST; `npm run build` alone writes to build/dist.
const outDir = process.env.QUARTELA_DIST ?? fileURLToPath(new URL("./build/dist", import.meta.url));

// The page is served by the host from its stored assets at the root of its own scheme.
export default defineConfig({
  root: "web",
  base: "/",
  plugins: [react()],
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
    // Calendar dates are shown as the local date of their midnight UTC: fix the zone for the tests.
    env: { TZ: "UTC" },
  },
});
