import { accessSync, constants, mkdirSync } from "node:fs";
import { readFile, stat } from "node:fs/promises";
import { delimiter, extname, join, relative, resolve, sep } from "node:path";
import {
  type Browser,
  type BrowserContext,
  chromium,
  type Locator,
  type Page,
} from "playwright-core";

// Shared end-to-end plumbing: Debian's Chromium, the in-application origin served from built
// files, console errors collected per page, screenshots under test-results/.

export const desktopDir = resolve(__dirname, "..");
export const distDir = join(desktopDir, "dist");
export const resultsDir = join(desktopDir, "test-results");
export const appOrigin = "http://tavro.localhost";

const CHROMIUM_ARGS = [
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--no-first-run",
  "--disable-sync",
];

/** /usr/bin/chromium, else the first Chromium found on PATH. */
export function chromiumPath(): string {
  const candidates = ["/usr/bin/chromium"];
  for (const folder of (process.env.PATH ?? "").split(delimiter)) {
    if (folder) candidates.push(join(folder, "chromium"), join(folder, "chromium-browser"));
  }
  for (const candidate of candidates) {
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not this one
    }
  }
  throw new Error("Chromium is not installed (apt-get install chromium)");
}

export function launchChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: chromiumPath(), args: CHROMIUM_ARGS });
}

/** A fresh context; the local engine's certificate is self-signed, so HTTPS errors are ignored. */
export function newContext(browser: Browser, options: Parameters<Browser["newContext"]>[0] = {}) {
  return browser.newContext({ ignoreHTTPSErrors: true, locale: "fr-FR", ...options });
}

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".txt": "text/plain; charset=utf-8",
};

/** Which built file answers a path: "/" and extension-less paths are the page itself. */
export function builtFileFor(root: string, pathname: string): string | null {
  const decoded = decodeURIComponent(pathname);
  const wanted = decoded === "/" || extname(decoded) === "" ? "/index.html" : decoded;
  const file = resolve(root, `.${wanted}`);
  const inside = relative(root, file);
  return inside.startsWith("..") || inside.startsWith(sep) ? null : file;
}

/** Serves `root` (the built interface by default) at http://tavro.localhost in this context. */
export async function routeApp(context: BrowserContext, root = distDir): Promise<void> {
  await context.route(`${appOrigin}/**`, async (route) => {
    const file = builtFileFor(root, new URL(route.request().url()).pathname);
    const found = file ? await stat(file).catch(() => null) : null;
    if (!file || !found?.isFile()) {
      await route.fulfill({ status: 404, contentType: "text/plain", body: "absent" });
      return;
    }
    await route.fulfill({
      status: 200,
      contentType: CONTENT_TYPES[extname(file)] ?? "application/octet-stream",
      body: await readFile(file),
    });
  });
}

/** Console errors, uncaught exceptions and failed requests of a page, as they come. */
// An account without a profile photo is told so by a 404 on its photo's signed address: the
// page reads that as "no photo", so it is no fault of the page.
const noPhotoYet = /\/storage\/v1\/object\/sign\/avatars\/[^/]+\/avatar\.jpg$/u;

export function collectConsoleErrors(page: Page): string[] {
  const errors: string[] = [];
  page.on("console", (message) => {
    if (message.type() !== "error") return;
    if (noPhotoYet.test(message.location().url)) return;
    errors.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => errors.push(`exception: ${error.message}`));
  page.on("requestfailed", (request) => {
    // A read the page cancels itself (leaving a view) is not a failure.
    if (request.failure()?.errorText === "net::ERR_ABORTED") return;
    errors.push(`request failed: ${request.url()}`);
  });
  page.on("response", (response) => {
    if (response.status() === 404 && noPhotoYet.test(new URL(response.url()).pathname)) return;
    if (response.status() >= 400) errors.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  return errors;
}

/** Saves a PNG of a page (or of one element) under test-results/ and answers its path. */
export async function screenshot(
  target: Page | Locator,
  name: string,
  options: { fullPage?: boolean } = {},
): Promise<string> {
  mkdirSync(resultsDir, { recursive: true });
  const path = join(resultsDir, `${name}.png`);
  await target.screenshot({ ...options, path });
  return path;
}
