import { defineConfig } from "vitest/config";

// End-to-end tests: Chromium driven through playwright-core, one file at a time.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.test.ts"],
    testTimeout: 120_000,
    hookTimeout: 240_000,
    fileParallelism: false,
  },
});
