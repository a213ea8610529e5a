import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { TestProject } from "vitest/node";
import { startEngine } from "../engineProcess";

declare module "vitest" {
  export interface ProvidedContext {
    engineOrigin: string;
    engineDataDir: string;
  }
}

export default async function setup(project: TestProject) {
  const dataDir = mkdtempSync(join(tmpdir(), "tavro-contract-"));
  // A password change asks for a code when the sign-in is older than 2 s, so tests reach that path.
  const { process: engine, origin } = await startEngine(
    dataDir,
    (port) => [
      "--data-dir",
      dataDir,
      "--port",
      String(port),
      "--log-level",
      "warn",
      "--auth-reauthenticate-after",
      "2",
    ],
    ["ignore", "inherit", "inherit"],
  );
  project.provide("engineOrigin", origin);
  project.provide("engineDataDir", dataDir);
  return async () => {
    engine.kill("SIGTERM");
    await new Promise((r) => (engine.exitCode !== null ? r(null) : engine.once("exit", r)));
    rmSync(dataDir, { recursive: true, force: true });
  };
}
