import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openSeededLibrary, type Stage, TestEngine } from "./accountStage";
import { screenshot } from "./browser";

// A signed-in user with a seeded library: the list, one strategy, two versions compared, and a
// deletion brought back from the trash.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];

beforeAll(async () => {
  await engine.start();
  ({ stage, page, errors } = await openSeededLibrary(engine, "library"));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

const library = () => page.getByRole("region", { name: "Stratégies", exact: true });

describe("the strategies library", () => {
  it("lists the finished strategies, the one under construction and the trash", async () => {
    await page
      .getByRole("navigation", { name: "Modules" })
      .getByRole("button", { name: "Stratégies", exact: true })
      .click();
    await page.getByRole("heading", { name: "Stratégies · 4" }).waitFor();
    await page.getByRole("heading", { name: "En construction · 1" }).waitFor();
    // Several types: the filter shows, and the rows carry their type word.
    await page.getByRole("group", { name: "Type de stratégie" }).waitFor();
    await page.getByRole("button", { name: /Corbeille/ }).waitFor();
    await page.mouse.move(1200, 700);
    await page
      .getByRole("menu")
      .waitFor({ state: "detached" })
      .catch(() => undefined);
    await screenshot(page, "strategies-library", { fullPage: true });
    expect(await library().innerText()).toContain("Idée du dimanche");
  });

  it("filters by type", async () => {
    await page.getByRole("button", { name: "Hybrides" }).click();
    await page.getByRole("heading", { name: "Stratégies · 1" }).waitFor();
    expect(await page.getByText("Cassure sans annonce").count()).toBe(1);
    await page.getByRole("button", { name: "Toutes" }).click();
    await page.getByRole("heading", { name: "Stratégies · 4" }).waitFor();
  });

  it("opens a strategy with two versions and compares them", async () => {
    const row = page.locator("[data-strategy-row]").filter({ hasText: /^Rebond/ });
    await row.first().click();
    await page.getByRole("tab", { name: "Backtests" }).waitFor();
    await page.getByRole("tab", { name: "Règles" }).click();
    expect(await page.getByRole("tab", { name: "Règles" }).getAttribute("aria-selected")).toBe(
      "true",
    );
    // The tab keys: the right arrow moves to the files, End to the journal, Home back to live.
    await page.getByRole("tab", { name: "Règles" }).press("ArrowRight");
    expect(await page.getByRole("tab", { name: "Fichiers" }).getAttribute("aria-selected")).toBe(
      "true",
    );
    await page.getByRole("tab", { name: "Fichiers" }).press("ArrowLeft");
    await page.getByRole("heading", { name: /^Les règles · v2, figée/ }).waitFor();
    await page.getByRole("heading", { name: "Les versions · 2" }).waitFor();
    await page.getByLabel("Version affichée").selectOption("1");
    await page
      .getByText(/^Version 1, figée le \d\d\/\d\d\/\d{4} : ce n'est pas la dernière\.$/)
      .waitFor();
    await page.getByRole("button", { name: "Comparer avec la v2" }).click();
    const heading = page.getByRole("heading", { name: /^De la v1 à la v2 · / });
    await heading.waitFor();
    expect(await heading.innerText()).toMatch(/1 ligne retirée · 1 ajoutée · \d+ inchangées?/);
    await screenshot(page, "strategies-comparison", { fullPage: true });
    expect(await page.evaluate(() => localStorage.getItem("tavro.strategies.tabs"))).toContain(
      '"rules"',
    );
  });

  it("deletes the strategy from its page and restores it from the trash", async () => {
    await page.getByRole("button", { name: "Supprimer", exact: true }).click();
    await page
      .getByText(/^Supprimer « Rebond.* » \? Elle part à la corbeille pendant 30 jours/)
      .waitFor();
    await page
      .getByRole("region", { name: /^Supprimer / })
      .getByRole("button", { name: "Supprimer" })
      .click();
    await page.getByRole("heading", { name: "Stratégies · 3" }).waitFor();
    await page.getByRole("button", { name: /Corbeille/ }).click();
    await page
      .getByText(/supprimée le \d\d\/\d\d · effacée le \d\d\/\d\d/)
      .first()
      .waitFor();
    await screenshot(page, "strategies-trash", { fullPage: true });
    await page.getByRole("button", { name: /^Restaurer Rebond/ }).click();
    await page.getByRole("heading", { name: "Stratégies · 4" }).waitFor();
    expect(errors).toEqual([]);
  });
});
