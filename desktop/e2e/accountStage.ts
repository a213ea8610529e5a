import type { ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { request } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { engineTool, startEngine } from "../tests/engineProcess";
import {
  appOrigin,
  collectConsoleErrors,
  distDir,
  launchChromium,
  newContext,
  routeApp,
} from "./browser";

// The account and frame tests' stage: a fresh engine on a free port with its own data folder, and
// Chromium where http://tavro.localhost serves the built interface and the local profile's auth
// origin (https://localhost:8443) is relayed to that engine, so tests never need port 8443.

export const configuredOrigin = "https://localhost:8443";
export { appOrigin };

export class TestEngine {
  private process: ChildProcess | null = null;
  readonly dataDir = mkdtempSync(join(tmpdir(), "tavro-account-e2e-"));
  origin = "";

  /** Options added to the engine's command line, after its data folder and port. */
  constructor(private readonly extraArgs: readonly string[] = []) {}

  async start(): Promise<void> {
    const dataDir = this.dataDir;
    const started = await startEngine(dataDir, (port) => [
      "serve",
      "--data-dir",
      dataDir,
      "--port",
      String(port),
      "--web-root",
      distDir,
      ...this.extraArgs,
    ]);
    this.process = started.process;
    this.origin = started.origin;
  }

  tool(...args: string[]): string {
    return engineTool(this.dataDir, args);
  }

  /** Calls the engine as a signed-in client would, for the steps no screen of this issue offers. */
  post(
    path: string,
    body: unknown,
    token: string,
    apiKey: string,
  ): Promise<{ status: number; body: unknown }> {
    const ca = readFileSync(join(this.dataDir, "tls", "cert.pem"), "utf8");
    const payload = JSON.stringify(body);
    return new Promise((done, fail) => {
      const call = request(
        `${this.origin}${path}`,
        {
          method: "POST",
          ca,
          headers: {
            "Content-Type": "application/json",
            Authorization: `Bearer ${token}`,
            apikey: apiKey,
            Origin: appOrigin,
          },
        },
        (response) => {
          let text = "";
          response.on("data", (chunk) => {
            text += chunk;
          });
          response.on("end", () =>
            done({ status: response.statusCode ?? 0, body: JSON.parse(text || "null") }),
          );
        },
      );
      call.on("error", fail);
      call.end(payload);
    });
  }

  stop(): void {
    this.process?.kill("SIGTERM");
    this.process = null;
    rmSync(this.dataDir, { recursive: true, force: true });
  }
}

export interface Stage {
  readonly browser: Browser;
  readonly context: BrowserContext;
  /** While true, the auth origin and the service refuse connections, as a stopped engine does. */
  engineDown: boolean;
  /** The last `tavro://auth/callback` address the provider page sent the browser to. */
  callback: string | null;
  close(): Promise<void>;
}

export async function openStage(
  engine: TestEngine,
  contextOptions: Parameters<typeof newContext>[1] = {},
): Promise<Stage> {
  if (!existsSync(join(distDir, "index.html"))) {
    throw new Error("build the interface first (./tavro build)");
  }
  const browser = await launchChromium();
  const context = await newContext(browser, {
    viewport: { width: 1280, height: 800 },
    ...contextOptions,
  });
  const stage: Stage = {
    browser,
    context,
    engineDown: false,
    callback: null,
    close: () => browser.close(),
  };
  await routeApp(context);
  await context.route(`${configuredOrigin}/**`, async (route) => {
    if (stage.engineDown) return route.abort("connectionrefused");
    const request = route.request();
    const url = new URL(request.url());
    const headers = { ...request.headers() };
    if (headers.origin === configuredOrigin) headers.origin = engine.origin;
    // An intercepted request carries no fetch metadata (the browser adds it later, on the wire),
    // so the relay writes the one the engine reads: a read from the page's own origin.
    const sameOrigin = !headers.origin || headers.origin === engine.origin;
    if (sameOrigin && (headers.referer ?? "").startsWith(`${configuredOrigin}/`)) {
      headers["sec-fetch-site"] = "same-origin";
    }
    try {
      const response = await route.fetch({
        url: `${engine.origin}${url.pathname}${url.search}`,
        headers,
        maxRedirects: 0,
      });
      const location = response.headers().location ?? "";
      if (location.startsWith("tavro://auth/callback")) {
        stage.callback = location;
        return await route.fulfill({
          status: 200,
          contentType: "text/html",
          body: "<p>Retour vers Tavro</p>",
        });
      }
      // The relay hands on the decoded body, so the engine's compression headers no longer apply.
      const {
        "content-encoding": _encoding,
        "content-length": _length,
        ...kept
      } = response.headers();
      const body = await response.body();
      return await route.fulfill({ status: response.status(), headers: kept, body });
    } catch (error) {
      // A read still in flight when its page or context closes has nobody left to answer,
      // whether it closed before the engine's answer or while its body was being read.
      if (error instanceof Error && /disposed|has been closed/.test(error.message)) return;
      throw error;
    }
  });
  return stage;
}

let counter = 0;
export function uniqueEmail(tag: string): string {
  counter += 1;
  return `${tag}-${Date.now()}-${counter}@exemple.fr`;
}

/** Fills the sign-in form with an address and a password, and sends it. */
export async function submitSignIn(page: Page, email: string, password: string): Promise<void> {
  await page.getByLabel("Adresse e-mail").fill(email);
  await page.locator("#account-password").fill(password);
  await page.getByRole("button", { name: "Se connecter", exact: true }).click();
}

export interface SignedInStage {
  readonly stage: Stage;
  readonly page: Page;
  /** The page's console errors from its first load on. */
  readonly errors: string[];
}

/** A stage with one page signed in with a password, once the frame's modules are shown. */
export async function openSignedIn(
  engine: TestEngine,
  email: string,
  password: string,
): Promise<SignedInStage> {
  const stage = await openStage(engine);
  const page = await stage.context.newPage();
  const errors = collectConsoleErrors(page);
  await page.goto(`${appOrigin}/`);
  await submitSignIn(page, email, password);
  await page.getByRole("navigation", { name: "Modules" }).waitFor();
  return { stage, page, errors };
}

/** A new user, signed in on a stage of its own. */
export async function openNewUser(engine: TestEngine, tag: string): Promise<SignedInStage> {
  const email = uniqueEmail(tag);
  const password = "Soleil-levant-2026!";
  engine.tool("user", "create", "--email", email, "--password", password);
  return openSignedIn(engine, email, password);
}

/** A new user with the seeded strategy library, signed in on a stage of its own. */
export async function openSeededLibrary(engine: TestEngine, tag: string): Promise<SignedInStage> {
  const email = uniqueEmail(tag);
  const password = "Soleil-levant-2026!";
  const userId = engine.tool("user", "create", "--email", email, "--password", password);
  engine.tool("seed", "strategies", "--user", userId);
  return openSignedIn(engine, email, password);
}
