import { type ChildProcess, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { Agent, fetch } from "undici";
import type { TestProject } from "vitest/node";

declare module "vitest" {
  export interface ProvidedContext {
    engineOrigin: string;
    engineDataDir: string;
  }
}

export const engineBinary =
  process.env.TAVRO_ENGINE_BIN ??
  resolve(__dirname, "..", "..", "..", "build", "engine", "tavro-engine");

function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => done(port));
    });
  });
}

async function waitForHealth(origin: string, dataDir: string, engine: ChildProcess): Promise<void> {
  const certFile = join(dataDir, "tls", "cert.pem");
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    if (engine.exitCode !== null) throw new Error(`the engine stopped (exit ${engine.exitCode})`);
    if (existsSync(certFile)) {
      try {
        const dispatcher = new Agent({ connect: { ca: readFileSync(certFile, "utf8") } });
        const answer = await fetch(`${origin}/api/health`, { dispatcher });
        await dispatcher.close();
        if (answer.ok) return;
      } catch {
        // not listening yet
      }
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("the engine did not answer /api/health within 20 s");
}

export default async function setup(project: TestProject) {
  if (!existsSync(engineBinary))
    throw new Error(`no engine at ${engineBinary}: build it first (./tavro build)`);
  const dataDir = mkdtempSync(join(tmpdir(), "tavro-contract-"));
  const port = await freePort();
  const origin = `https://localhost:${port}`;
  // A password change asks for a code when the sign-in is older than 2 s, so tests reach that path.
  const engine = spawn(
    engineBinary,
    [
      "--data-dir",
      dataDir,
      "--port",
      String(port),
      "--log-level",
      "warn",
      "--auth-reauthenticate-after",
      "2",
    ],
    { stdio: ["ignore", "inherit", "inherit"] },
  );
  await waitForHealth(origin, dataDir, engine);
  project.provide("engineOrigin", origin);
  project.provide("engineDataDir", dataDir);
  return async () => {
    engine.kill("SIGTERM");
    await new Promise((r) => (engine.exitCode !== null ? r(null) : engine.once("exit", r)));
    rmSync(dataDir, { recursive: true, force: true });
  };
}
