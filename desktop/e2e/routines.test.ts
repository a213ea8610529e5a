import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openNewUser, type Stage, TestEngine } from "./accountStage";
import { screenshot } from "./browser";

// A signed-in user makes a routine from a template, runs it, and reads its report; the worst edge
// is an alert threshold the editor refuses before anything is sent.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];

beforeAll(async () => {
  await engine.start();
  ({ stage, page, errors } = await openNewUser(engine, "routines"));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

describe("routines", () => {
  it("refuses an alert threshold below 0,5 % without sending it", async () => {
    await page
      .getByRole("navigation", { name: "Modules" })
      .getByRole("button", { name: "Menu Analyse" })
      .click();
    await page.getByRole("menuitem", { name: /^Routines/ }).click();
    await page.getByText(/^Aucune routine pour l'instant\./).waitFor();
    await page.getByRole("button", { name: "Nouvelle routine" }).click();
    await page.getByRole("heading", { name: "Pars d'un modèle" }).waitFor();
    await page
      .locator(".routines-template")
      .filter({ hasText: "Alerte de variation" })
      .getByRole("button", { name: "Partir de ce modèle" })
      .click();
    await page.getByLabel(/Seuil de variation/).fill("0,4");
    await page.getByRole("button", { name: "Créer la routine" }).click();
    await page.getByText("Un seuil de 0,5 % à 50 %.").waitFor();
    await page
      .getByText("La routine n'est pas enregistrée : un point à corriger ci-dessus.")
      .waitFor();
    page.once("dialog", (d) => void d.accept());
    await page.getByRole("button", { name: "Annuler" }).click();
    await page.getByRole("heading", { name: "Pars d'un modèle" }).waitFor();
  });

  it("creates a brief, runs it and reads the finished report", async () => {
    await page
      .locator(".routines-template")
      .filter({ hasText: "Brief à heure fixe" })
      .getByRole("button", { name: "Partir de ce modèle" })
      .click();
    await page.getByRole("region", { name: "Les prochaines fois" }).waitFor();
    await screenshot(page, "routines-editor", { fullPage: true });
    await page.getByRole("button", { name: "Créer la routine" }).click();
    await page.getByText("Routine « Brief à heure fixe » créée.").waitFor();
    await page.getByRole("button", { name: "Lancer maintenant" }).click();
    await page.getByText(/^L'agent prépare le rapport…/).waitFor();
    await page.getByText("Rapport court : une ligne par bloc.").waitFor({ timeout: 15_000 });
    // BTC's figures, whatever their sign (a flat hour has none), even in a partial block.
    await page.getByText(/^Variations : .*BTC [+\u2212]?\d/).waitFor();
    // News: the simulated titles as links to their sources, opened in a new tab.
    const newsLine = page.locator(".routines-short li").filter({ hasText: /^Actualités : / });
    const firstNews = newsLine.getByRole("link").first();
    expect(await firstNews.getAttribute("href")).toMatch(/^https:\/\//);
    expect(await firstNews.getAttribute("target")).toBe("_blank");
    expect(await newsLine.getByRole("link").count()).toBeLessThanOrEqual(3);
    await page
      .locator(".routines-short li")
      .filter({ hasText: /^Agenda : / })
      .waitFor();
    await newsLine.scrollIntoViewIfNeeded();
    await screenshot(page, "routines-report-short");
    await page.getByRole("button", { name: "Voir le détail" }).click();
    await page.getByText(/^Écrit par l'IA \(tavro-sim-1\)/).waitFor();
    expect(await page.getByRole("region", { name: "Variations" }).innerText()).toContain("BTC");
    expect(
      await page.getByRole("region", { name: "Actualités" }).getByRole("link").count(),
    ).toBeGreaterThan(0);
    expect(await page.getByRole("region", { name: "Agenda" }).innerText()).toMatch(
      /Source : |aucun événement économique sur la période\./,
    );
    await screenshot(page, "routines-report", { fullPage: true });
    await page.getByRole("region", { name: "Actualités" }).scrollIntoViewIfNeeded();
    await screenshot(page, "routines-report-news");

    // Market by market: each market's section, reached from the report's contents.
    await page.getByRole("button", { name: "Par marché" }).click();
    const contents = page.getByRole("navigation", { name: "Dans ce rapport" });
    await contents.getByRole("button", { name: "ETH" }).click();
    const eth = page.getByRole("region", { name: "ETH", exact: true });
    await expect.poll(() => eth.evaluate((e) => e === document.activeElement)).toBe(true);
    expect(await eth.innerText()).toMatch(/Actualités/);
    await screenshot(page, "routines-report-markets");

    // Back on the routine: its own reports, then its settings.
    await page.getByRole("button", { name: "Brief à heure fixe" }).click();
    await page.getByRole("tab", { name: "Réglages" }).click();
    await page.getByText("court : une ligne par bloc").waitFor();
    await page.getByRole("button", { name: "Modifier ces réglages" }).waitFor();
    await screenshot(page, "routines-routine-settings");
    await page.locator(".routines-head").getByRole("button", { name: "Routines" }).click();
    await page.getByRole("region", { name: "Aujourd'hui" }).waitFor();
    await screenshot(page, "routines-today");
    expect(errors).toEqual([]);
  });
});
