import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// One source for build-time settings: config/<profile>.json, shared with the shell's build.
const profile = process.env.TAVRO_PROFILE ?? "local";
const settings = JSON.parse(
  readFileSync(resolve(__dirname, "..", "config", `${profile}.json`), "utf8"),
);

// The kit gallery (gallery.html) is a development page: the dev server serves it, and builds
// include it only outside production mode (`vite build --mode gallery`).
export default defineConfig(({ mode }) => ({
  plugins: [react()],
  define: { __TAVRO_SETTINGS__: JSON.stringify(settings) },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
    ...(mode === "production"
      ? {}
      : {
          rolldownOptions: {
            input: {
              main: resolve(__dirname, "index.html"),
              gallery: resolve(__dirname, "gallery.html"),
            },
          },
        }),
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}", "tests/unit/**/*.test.{ts,tsx}"],
    setupFiles: ["./tests/setup.ts"],
  },
}));
