import { defineConfig } from "vitest/config";

// Contract tests: the interface's libraries and readers against a real engine started once for the run.
export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/contract/**/*.test.ts"],
    globalSetup: ["./tests/contract/global-setup.ts"],
    testTimeout: 30000,
    hookTimeout: 30000,
    fileParallelism: false,
  },
});
