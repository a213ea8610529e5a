import { type ChildProcess, execFileSync, type StdioOptions, spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { get } from "node:https";
import { createServer } from "node:net";
import { join, resolve } from "node:path";

// One way to start an engine for tests: the built binary, its own data folder, a free port, and
// a start that ends once /api/health answers over the engine's own certificate.

export const engineBinary =
  process.env.TAVRO_ENGINE_BIN ?? resolve(__dirname, "..", "..", "build", "engine", "tavro-engine");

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

function answers(address: string, ca: string): Promise<boolean> {
  return new Promise((done) => {
    const request = get(address, { ca }, (response) => {
      response.resume();
      done(response.statusCode === 200);
    });
    request.on("error", () => done(false));
  });
}

export interface StartedEngine {
  readonly process: ChildProcess;
  readonly origin: string;
}

/** Starts the engine on a free port with the arguments `argsFor` gives for that port. */
export async function startEngine(
  dataDir: string,
  argsFor: (port: number) => string[],
  stdio: StdioOptions = "ignore",
): Promise<StartedEngine> {
  if (!existsSync(engineBinary))
    throw new Error(`no engine at ${engineBinary}: build it first (./tavro build)`);
  const port = await freePort();
  const origin = `https://localhost:${port}`;
  const engine = spawn(engineBinary, argsFor(port), { stdio });
  const cert = join(dataDir, "tls", "cert.pem");
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    if (engine.exitCode !== null) throw new Error(`the engine stopped (exit ${engine.exitCode})`);
    if (existsSync(cert) && (await answers(`${origin}/api/health`, readFileSync(cert, "utf8")))) {
      return { process: engine, origin };
    }
    await new Promise((done) => setTimeout(done, 100));
  }
  engine.kill("SIGTERM");
  throw new Error("the engine did not answer /api/health within 20 s");
}

/** Runs one of the engine's command-line tools on a data folder and answers its output. */
export function engineTool(dataDir: string, args: readonly string[]): string {
  return execFileSync(engineBinary, ["--data-dir", dataDir, ...args], { encoding: "utf8" }).trim();
}
