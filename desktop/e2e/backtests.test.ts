import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openSeededLibrary, type Stage, TestEngine } from "./accountStage";
import { screenshot } from "./browser";

// A signed-in user backtests a seeded systematic strategy: launch, progress, figures, trades,
// sources, then deletion.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];

beforeAll(async () => {
  await engine.start();
  ({ stage, page, errors } = await openSeededLibrary(engine, "backtests"));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

describe("a backtest, end to end", () => {
  it("launches a backtest of a locked systematic strategy and follows its progress", async () => {
    await page
      .getByRole("navigation", { name: "Modules" })
      .getByRole("button", { name: "Stratégies", exact: true })
      .click();
    await page.getByRole("heading", { name: "Stratégies · 4" }).waitFor();
    // Opened by keyboard, so that no pointer crosses the group's menu on the way.
    await page.mouse.move(1200, 700);
    await page
      .locator("[data-strategy-row]")
      .filter({ hasText: /^Rebond/ })
      .first()
      .focus();
    await page.keyboard.press("Enter");
    // No backtest yet: the form stands alone, without "Annuler".
    const form = page.getByRole("form", { name: "Nouveau backtest · v2" });
    await form.waitFor();
    expect(await form.getByRole("button", { name: "Annuler" }).count()).toBe(0);
    await form.getByLabel("Capital fictif").fill("5");
    await form.getByLabel("Vérification").focus();
    expect(await form.getByLabel("Capital fictif").inputValue()).toBe("100");
    await form.getByLabel("Capital fictif").fill("25000");
    await form.getByRole("button", { name: "Lancer le backtest" }).click();

    await page.getByRole("region", { name: /^Backtest en cours · / }).waitFor();
    await screenshot(page, "backtests-progress", { fullPage: true });
    const runs = page.getByRole("listbox", { name: "Backtests" }).getByRole("option");
    expect(await runs.count()).toBe(1);
    expect(await runs.first().innerText()).toContain("vérification 33");
  });

  it("shows the result: figures, the equity chart, trades and sources", async () => {
    const heading = page.getByRole("heading", { name: /^Backtest · .* · une mesure du passé$/ });
    await heading.waitFor({ timeout: 60_000 });
    expect(
      await page.getByText(/^v2 · [\d\u202f]+ bougies · capital fictif 25\u202f000 USDC/).count(),
    ).toBe(1);
    await page
      .getByText(/^Vérification · du \d\d\/\d\d\/\d{4} au \d\d\/\d\d\/\d{4} · \d/)
      .waitFor();
    await page.locator(".equity-chart canvas").first().waitFor();
    await page.getByRole("heading", { name: "Construction et vérification" }).waitFor();
    // The row now carries the verification's figures.
    expect(await page.getByRole("option").first().innerText()).toMatch(/[+−]?\d+,\d\d\s%/);
    await page.waitForTimeout(300);
    await screenshot(page, "backtests-summary", { fullPage: true });

    await page.getByRole("button", { name: "Trades", exact: true }).click();
    const trades = page.getByRole("heading", { name: /^Les trades · / });
    await trades.waitFor();
    const rows = page.locator(".run-trades__row");
    const count = await rows.count();
    if (count > 0) {
      expect(count).toBeLessThanOrEqual(50);
      expect(await page.getByRole("columnheader", { name: "Entrée (UTC)" }).count()).toBe(1);
    } else {
      await page.getByText(/^Aucun trade : /).waitFor();
    }
    await screenshot(page, "backtests-trades", { fullPage: true });

    await page.getByRole("button", { name: "Données", exact: true }).click();
    await page.getByRole("heading", { name: "Sources et calcul" }).waitFor();
    await page.getByText(/^1h (de Binance|d'Hyperliquid) du /).waitFor();
    await page.getByText(/^Rejoué en .* Moteur seul, aucun appel à l'IA\.$/).waitFor();
  });

  it("deletes the backtest after confirmation", async () => {
    await page.getByRole("button", { name: "Supprimer ce backtest" }).click();
    await page.getByText(/^Supprimer le backtest du .* Il est effacé pour de bon/).waitFor();
    await page
      .getByRole("region", { name: "Supprimer ce backtest" })
      .getByRole("button", { name: "Supprimer" })
      .click();
    await page.getByRole("form", { name: "Nouveau backtest · v2" }).waitFor();
    expect(errors).toEqual([]);
  });
});
