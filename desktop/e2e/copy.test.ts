import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openNewUser, type Stage, TestEngine } from "./accountStage";
import { screenshot } from "./browser";

// A trader handed from its sheet to Copy, a ghost backtest run and its results read; the worst
// edge is a wallet without history, whose failed run makes its periods untenable.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];

beforeAll(async () => {
  await engine.start();
  ({ stage, page, errors } = await openNewUser(engine, "copy"));
}, 120_000);

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

describe("the copy view", () => {
  it("takes a trader from its sheet and runs a ghost backtest of it", async () => {
    await page
      .getByRole("navigation", { name: "Modules" })
      .getByRole("button", { name: "Menu Copie" })
      .click();
    await page.getByRole("menuitem", { name: /^Traders en vogue/ }).click();
    await page.getByText(/classement capturé le/).waitFor({ timeout: 60_000 });
    await page.getByRole("button", { name: "Lancer l'analyse" }).click();
    await page.getByText(/Analyse du .* : \d+ traders? analysés?\./).waitFor({ timeout: 60_000 });
    await page.locator("button.trending__open").first().click();
    const sheet = page.locator("section.trending-sheet");
    await sheet.getByRole("button", { name: "Backtest fantôme" }).click();

    await page.getByText("Wallet repris de Traders en vogue, pour le backtest fantôme.").waitFor();
    await page.getByRole("tab", { name: "Backtest fantôme", selected: true }).waitFor();
    await page.getByRole("button", { name: "3 mois" }).click();
    await page.getByLabel("Capital de départ").fill("10 000");
    await page.getByRole("button", { name: "Lancer le fantôme" }).click();
    await page
      .getByRole("heading", { name: /^Backtest fantôme · 3 mois · du / })
      .waitFor({ timeout: 60_000 });
    await page.getByText("Copie fantôme", { exact: true }).first().waitFor();
    await page.getByText("10\u202f000\u00a0$ →", { exact: false }).waitFor();
    await page.getByRole("heading", { name: "L'écart en détail" }).waitFor();
    await screenshot(page, "copy-ghost-headline");
    await page
      .getByRole("heading", { name: /^Les trades sur .* · bougies 1h, UTC$/ })
      .waitFor({ timeout: 30_000 });
    await page.getByText("Ce que montrent les données").waitFor();
    const firstRow = page.locator("table.copy-table tbody tr").first();
    expect(await firstRow.locator("td").first().textContent()).toBe("1");
    await page
      .getByRole("button", { name: /^Voir le trade \d+ sur le graphique$/ })
      .first()
      .click();
    await page
      .locator("ul.copy-runs li")
      .first()
      .getByText(/trader .* · copie /)
      .waitFor();
    await screenshot(page, "copy-ghost-result", { fullPage: true });
    expect(errors).toEqual([]);
  }, 180_000);

  it("marks the periods of a wallet without history as untenable", async () => {
    await page.getByRole("button", { name: "← Tous les wallets" }).click();
    await page.getByLabel("Wallet du trader").fill(`0x${"7".repeat(40)}`);
    await page.getByRole("button", { name: "Ouvrir" }).click();
    await page.getByText(/^Aucun pour .* : règle la copie et lance le premier\.$/).waitFor();
    await page.getByRole("button", { name: "1 an" }).click();
    await page.getByRole("button", { name: "Lancer le fantôme" }).click();
    await page
      .getByText("Ce wallet n'a aucune exécution publique sur Hyperliquid.")
      .first()
      .waitFor({ timeout: 30_000 });
    await page
      .getByText("Cette période ne tient pas pour ce wallet : choisis-en une autre.")
      .waitFor();
    expect(await page.getByRole("button", { name: "Lancer le fantôme" }).isDisabled()).toBe(true);
    // Shown unavailable, yet pressing it tells why.
    await page.getByRole("button", { name: "30 jours" }).click({ force: true });
    await page
      .getByRole("status")
      .filter({ hasText: "Aucune exécution publique de ce wallet." })
      .waitFor();
    await screenshot(page, "copy-untenable", { fullPage: true });
    await page.getByRole("button", { name: "← Tous les wallets" }).click();
    await page.getByRole("heading", { name: /^Wallets suivis · 2$/ }).waitFor();
    expect(errors).toEqual([]);
  }, 60_000);
});
