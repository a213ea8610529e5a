import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openNewUser, type Stage, TestEngine } from "./accountStage";
import { screenshot } from "./browser";

// Today as a user first meets it: every block filled from the engine, the summary asked for and
// written, a watchlist change kept across a reload; then the worst edge, the exchange's readings
// failing while the page is open.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];

beforeAll(async () => {
  await engine.start();
  ({ stage, page, errors } = await openNewUser(engine, "today"));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

const block = (title: RegExp) => page.getByRole("region", { name: title });

describe("Today", () => {
  it("opens first and shows its blocks", async () => {
    await block(/^Ma liste$/)
      .getByRole("listitem")
      .first()
      .waitFor();
    await block(/^À suivre$/)
      .getByText(/heure de Paris/)
      .waitFor();
    await block(/^Actualités$/)
      .getByRole("link")
      .first()
      .waitFor();
    await block(/^Le marché · 24 h$/)
      .getByText(/en hausse/)
      .first()
      .waitFor();
    await expect
      .poll(() =>
        block(/^Le marché · 24 h$/)
          .getByRole("listitem")
          .count(),
      )
      .toBeGreaterThan(0);
    await page.getByText("Information générale, pas un conseil en investissement.").waitFor();
  });

  it("asks for the due summary and shows it once written", async () => {
    const summary = block(/^Le point du jour/);
    await summary.getByText(/Rédigé par l'IA · prochain à/).waitFor({ timeout: 30_000 });
    await expect
      .poll(() => summary.locator(".today-summary-text").innerText())
      .toMatch(/marchés principaux/);
    await screenshot(page, "today-desktop", { fullPage: true });
  });

  it("keeps a watchlist change across a reload", async () => {
    await block(/^Ma liste$/)
      .getByRole("button", { name: /^Toute ma liste/ })
      .click();
    const dialog = page.getByRole("dialog", { name: "Ma liste" });
    await dialog.getByRole("button", { name: "Modifier" }).click();
    const removes = dialog.getByRole("button", { name: /^Retirer .* de ma liste$/ });
    const before = await removes.count();
    const first = (await removes.first().getAttribute("aria-label")) ?? "";
    const second = (await removes.nth(1).getAttribute("aria-label")) ?? "";
    // Two quick removals: both stay removed.
    await removes.first().click();
    await dialog.getByRole("button", { name: second }).click();
    await expect.poll(() => removes.count()).toBe(before - 2);
    await page.reload();
    await block(/^Ma liste$/)
      .getByRole("button", { name: /^Toute ma liste/ })
      .click();
    await page
      .getByRole("dialog", { name: "Ma liste" })
      .getByRole("button", { name: "Modifier" })
      .click();
    const after = page
      .getByRole("dialog", { name: "Ma liste" })
      .getByRole("button", { name: /^Retirer .* de ma liste$/ });
    await expect.poll(() => after.count()).toBe(before - 2);
    expect(await page.getByRole("button", { name: first }).count()).toBe(0);
    await page.keyboard.press("Escape");
  });

  it("opens the charts", async () => {
    await block(/^Le marché · 24 h$/)
      .getByRole("button", { name: "Graphiques" })
      .click();
    const dialog = page.getByRole("dialog", { name: "Le marché en graphiques" });
    await dialog.getByText("Répartition des variations").waitFor();
    expect(await dialog.locator("svg circle").count()).toBeGreaterThan(0);
    await screenshot(page, "today-charts");
    await page.keyboard.press("Escape");
  });

  it("keeps the last market data when the exchange stops answering", async () => {
    engine.tool("daily", "fault", "--source", "hyperliquid", "--error", "délai dépassé");
    await page.reload();
    const market = block(/^Le marché · 24 h$/);
    await market
      .getByText(/en hausse/)
      .first()
      .waitFor();
    await market
      .getByText(/\(lecture en échec\)/)
      .first()
      .waitFor();
    engine.tool("daily", "heal", "--source", "hyperliquid");
    expect(errors).toEqual([]);
  });
});
