import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openNewUser, type Stage, TestEngine } from "./accountStage";
import { screenshot } from "./browser";

// A trader handed from its sheet copied live on the simulator's account: the check, the start,
// its first orders, the stop that closes everything. The worst edge is the safeguards' stop rule:
// without a protective stop the check blocks and the copy cannot start.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];

beforeAll(async () => {
  await engine.start();
  ({ stage, page, errors } = await openNewUser(engine, "copylive"));
}, 120_000);

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

describe("the live copy", () => {
  it("starts a copy, shows its first orders and stops it", async () => {
    await page
      .getByRole("navigation", { name: "Modules" })
      .getByRole("button", { name: "Menu Copie" })
      .click();
    await page.getByRole("menuitem", { name: /^Traders en vogue/ }).click();
    await page.getByText(/classement capturé le/).waitFor({ timeout: 60_000 });
    await page.getByRole("button", { name: "Lancer l'analyse" }).click();
    await page.getByText(/Analyse du .* : \d+ traders? analysés?\./).waitFor({ timeout: 60_000 });
    await page.locator("button.trending__open").first().click();
    await page
      .locator("section.trending-sheet")
      .getByRole("button", { name: "Backtest fantôme" })
      .click();
    await page.getByRole("tab", { name: "Copie en direct" }).click();

    const form = page.getByRole("form", { name: "Réglages de la copie en direct" });
    await form.waitFor({ timeout: 30_000 });
    // The safeguards ask for a stop on every order: without one the check blocks the start.
    await page.getByRole("button", { name: "Vérifier avant de lancer" }).click();
    await page
      .getByText("Un point bloque la copie : elle ne démarrera pas tant qu'il n'est pas réglé.")
      .waitFor();
    expect(await page.getByRole("button", { name: "Lancer la copie" }).isDisabled()).toBe(true);

    await form.getByLabel("Stop de protection").selectOption("liquidation");
    await page.getByRole("button", { name: "Vérifier avant de lancer" }).click();
    await page.getByRole("heading", { name: "Avant de lancer" }).waitFor();
    await page.getByRole("button", { name: "Lancer la copie" }).click();

    const copy = page.getByRole("region", { name: "Copie en direct" });
    await copy.getByText("en cours", { exact: true }).waitFor({ timeout: 30_000 });
    await copy.locator("table.copy-live__events tbody tr").first().waitFor();
    await copy.getByRole("cell", { name: "Départ", exact: true }).waitFor();
    await screenshot(page, "copy-live-running", { fullPage: true });

    await copy.getByRole("button", { name: "Arrêter la copie" }).click();
    await page.getByRole("button", { name: "Arrêter et tout fermer" }).click();
    await copy.getByText(/^Arrêt \(à ta demande\) : /).waitFor({ timeout: 30_000 });
    await copy.getByText("arrêtée", { exact: true }).waitFor();
    await page.getByRole("region", { name: "Copies passées" }).waitFor();
    await screenshot(page, "copy-live-stopped", { fullPage: true });
    expect(errors).toEqual([]);
  }, 240_000);
});
