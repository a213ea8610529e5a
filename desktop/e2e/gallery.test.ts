import { join } from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  appOrigin,
  collectConsoleErrors,
  desktopDir,
  launchChromium,
  newContext,
  resultsDir,
  routeApp,
  screenshot,
} from "./browser";

// The kit gallery, built in a development mode (production builds leave it out), in Chromium.
const galleryBuild = join(resultsDir, "gallery-build");

let browser: Browser;
let context: BrowserContext;
let page: Page;
let errors: string[];

beforeAll(async () => {
  await build({
    root: desktopDir,
    mode: "gallery",
    logLevel: "warn",
    build: { outDir: galleryBuild, emptyOutDir: true },
  });
  browser = await launchChromium();
  context = await newContext(browser, { viewport: { width: 1280, height: 900 } });
  await routeApp(context, galleryBuild);
  page = await context.newPage();
  errors = collectConsoleErrors(page);
  await page.goto(`${appOrigin}/gallery.html`);
  await page.waitForFunction(() => document.documentElement.dataset.galleryReady === "1");
  await page.evaluate(() => document.fonts.ready);
  // Screenshots wait for the typing effect to finish, so they show the same page every run.
  await page.waitForFunction(() =>
    [...document.querySelectorAll(".kit-typing")].every(
      (typing) => typing.firstElementChild?.textContent === typing.lastElementChild?.textContent,
    ),
  );
});

afterAll(async () => {
  await browser?.close();
});

describe("kit gallery", () => {
  it("draws with the palette and the three self-hosted families", async () => {
    const look = await page.evaluate(() => ({
      background: getComputedStyle(document.body).backgroundColor,
      fonts: [...document.fonts]
        .filter((face) => face.status === "loaded")
        .map((face) => face.family),
      icons: document.querySelectorAll(".gallery-icons li svg path").length > 0,
      iconCount: document.querySelectorAll(".gallery-icons li").length,
    }));
    expect(look.background).toBe("rgb(18, 13, 10)");
    for (const family of ["Outfit", "Source Serif 4", "IBM Plex Mono"]) {
      expect(look.fonts.map((name) => name.replace(/"/g, ""))).toContain(family);
    }
    expect(look.iconCount).toBe(69);
    await screenshot(page, "gallery-full", { fullPage: true });
  });

  it("paints the sky on its canvases", async () => {
    await page.locator("#sky").scrollIntoViewIfNeeded();
    await page.waitForTimeout(300);
    const colours = await page.evaluate(() => {
      const canvas = document.querySelector<HTMLCanvasElement>("#sky canvas");
      const context = canvas?.getContext("2d");
      if (!canvas || !context) return 0;
      const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
      const seen = new Set<number>();
      for (let index = 0; index < data.length; index += 16) {
        seen.add(
          ((data[index] ?? 0) << 16) | ((data[index + 1] ?? 0) << 8) | (data[index + 2] ?? 0),
        );
      }
      return seen.size;
    });
    expect(colours).toBeGreaterThan(50);
    await screenshot(page.locator("#sky"), "gallery-sky");
  });

  it("moves the sky only while it is on screen and motion is allowed", async () => {
    const skyChanges = (target: Page) =>
      target.evaluate(async () => {
        const canvas = document.querySelector<HTMLCanvasElement>("#sky canvas");
        const read = () => canvas?.toDataURL() ?? "";
        const before = read();
        await new Promise((done) => setTimeout(done, 600));
        return read() !== before;
      });
    await page.locator("#sky").scrollIntoViewIfNeeded();
    expect(await skyChanges(page)).toBe(true);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.waitForTimeout(200);
    expect(await skyChanges(page)).toBe(false);

    const still = await newContext(browser, { reducedMotion: "reduce" });
    await routeApp(still, galleryBuild);
    const calm = await still.newPage();
    await calm.goto(`${appOrigin}/gallery.html#sky`);
    await calm.waitForFunction(() => document.documentElement.dataset.galleryReady === "1");
    await calm.locator("#sky").scrollIntoViewIfNeeded();
    await calm.waitForTimeout(200);
    expect(await skyChanges(calm)).toBe(false);
    await still.close();
  });

  it("opens a dialog over an inert page and closes it on Escape", async () => {
    await page.getByRole("button", { name: "Ouvrir un dialogue", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Renommer la stratégie" });
    await dialog.waitFor();
    expect(await page.evaluate(() => document.getElementById("root")?.inert)).toBe(true);
    await page.waitForTimeout(300);
    await screenshot(page, "gallery-dialog");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    expect(await page.evaluate(() => document.getElementById("root")?.inert)).toBe(false);
  });

  it("opens a sheet with its history entry, and the back gesture closes it", async () => {
    await page.getByRole("button", { name: "Ouvrir une feuille" }).click();
    await page.getByRole("dialog", { name: "Détails du trader" }).waitFor();
    expect(await page.evaluate(() => typeof history.state?.tavroSheet)).toBe("number");
    await page.waitForTimeout(350);
    await screenshot(page, "gallery-sheet");
    await page.getByRole("button", { name: "Réduire la feuille" }).click();
    await page.getByRole("button", { name: "Agrandir la feuille" }).waitFor();
    await page.goBack();
    await page.getByRole("dialog", { name: "Détails du trader" }).waitFor({ state: "detached" });
  });

  it("gives a sheet for the same dialog in the phone form", async () => {
    await page.getByRole("button", { name: "Passer en forme téléphone" }).click();
    await page.getByRole("button", { name: "Ouvrir un dialogue", exact: true }).click();
    await page.getByRole("button", { name: "Réduire la feuille" }).waitFor();
    await page.getByRole("button", { name: "Fermer" }).click();
    await page.getByRole("dialog").waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Revenir à la forme ordinateur" }).click();
  });

  it("opens the floating menu under its button", async () => {
    const anchor = page.getByRole("button", { name: "Actions" });
    await anchor.scrollIntoViewIfNeeded();
    await anchor.click();
    const menu = page.getByRole("menu", { name: "Actions" });
    await menu.waitFor();
    expect(await page.evaluate(() => document.activeElement?.textContent?.trim())).toBe("Renommer");
    await screenshot(page, "gallery-menu");
    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
  });

  it("logs no console error", () => {
    expect(errors).toEqual([]);
  });
});
