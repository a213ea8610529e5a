import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openSignedIn, type Stage, TestEngine, uniqueEmail } from "./accountStage";
import { screenshot } from "./browser";

// A new journal: the starters chosen, entries seeded through the engine's tool, each view read,
// a filter applied and the view saved.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let userId: string;

beforeAll(async () => {
  await engine.start();
  const email = uniqueEmail("journal");
  const password = "Soleil-levant-2026!";
  userId = engine.tool("user", "create", "--email", email, "--password", password);
  engine.tool("seed", "strategies", "--user", userId);
  ({ stage, page } = await openSignedIn(engine, email, password));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

const modules = () => page.getByRole("navigation", { name: "Modules" });

async function openModule(item: string): Promise<void> {
  await modules().getByRole("button", { name: "Menu Stratégies" }).click();
  await page.getByRole("menuitem", { name: new RegExp(`^${item}`) }).click();
  await page.getByRole("menu").waitFor({ state: "detached" });
}
const views = () => page.getByRole("navigation", { name: "Vues et réglages du journal" });

describe("the journal", () => {
  it("starts from the chosen starters", async () => {
    await openModule("Journal");
    await page.getByRole("heading", { name: "Comment veux-tu tenir ton journal ?" }).waitFor();
    await page.getByRole("button", { name: "Créer mon journal" }).click();
    await page.getByText("Aucune entrée pour l'instant.").waitFor();
  });

  it("shows seeded entries in the chronology with their figures", async () => {
    engine.tool("seed", "journal", "--user", userId, "--entries", "400");
    await openModule("Mes stratégies");
    await openModule("Journal");
    await page.getByText("400 entrées", { exact: true }).waitFor();
    await page.getByText(/^Calculé par le code · à \d\d:\d\d$/).waitFor();
    const list = page.getByRole("list", { name: "Entrées, de la plus récente à la plus ancienne" });
    await list.waitFor();
    // Windowed: a journal of 400 entries draws a few dozen rows.
    expect(await list.getByRole("listitem").count()).toBeLessThan(60);
    await screenshot(page, "journal-chronology", { fullPage: true });
  });

  it("reads the calendar, the category view and the table", async () => {
    await views().getByRole("button", { name: "Calendrier" }).click();
    await page.getByRole("button", { name: "Mois précédent" }).waitFor();
    await page
      .getByRole("button", { name: /^[a-zé]+ \d+ [a-zéû]+ : \d+ entrées?/ })
      .first()
      .waitFor();
    await screenshot(page, "journal-calendar", { fullPage: true });
    await views().getByRole("button", { name: "Setups" }).click();
    await page.getByRole("region", { name: "Par catégorie : Setups" }).waitFor();
    await page.getByRole("heading", { name: "Sans valeur" }).waitFor();
    await views().getByRole("button", { name: "Tableau" }).click();
    await page.getByText(/^Entrées du modèle Trade, \d+ lignes$/).waitFor();
    await screenshot(page, "journal-table", { fullPage: true });
  });

  it("filters on winners and keeps the view", async () => {
    await views().getByRole("button", { name: "Chronologique" }).click();
    await page.getByRole("button", { name: "Filtres", exact: true }).click();
    await page.getByRole("radio", { name: "Gagnants" }).check();
    await page.getByRole("button", { name: "Filtres (1)" }).waitFor();
    const line = page.locator(".journal-summary__line");
    await line.getByText(/^100,0\u00a0% gagnants$/).waitFor();
    await page.getByRole("button", { name: /^Chronologique ▾$/ }).click();
    await page.getByRole("menuitem", { name: "Enregistrer cette vue…" }).click();
    await page.getByLabel("Nom de la vue").fill("Gagnants");
    await page.getByRole("button", { name: "Enregistrer", exact: true }).click();
    await views().getByRole("button", { name: "Gagnants" }).waitFor();
    await page.getByRole("heading", { name: "Gagnants ▾" }).waitFor();
  });

  it("updates the open view from its title, and filters in a sheet on a narrow window", async () => {
    const panel = page.getByRole("region", { name: "Filtres de la vue" });
    await panel
      .getByRole("group", { name: "Setups" })
      .getByRole("checkbox", { name: "Sans valeur" })
      .check();
    await page.getByRole("heading", { name: "Gagnants · modifiée ▾" }).waitFor();
    await page.getByRole("button", { name: /^Gagnants · modifiée ▾$/ }).click();
    await page.getByRole("menuitem", { name: "Mettre à jour « Gagnants »" }).click();
    await page.getByRole("heading", { name: "Gagnants ▾" }).waitFor();
    await page.setViewportSize({ width: 700, height: 800 });
    await page.getByRole("dialog", { name: "Filtres · 2" }).waitFor();
    await screenshot(page, "journal-filters-sheet");
    await page.setViewportSize({ width: 1280, height: 800 });
  });
});
