import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openSignedIn, type Stage, TestEngine, uniqueEmail } from "./accountStage";
import { screenshot } from "./browser";

// A reader opens the course, reads the first lesson and passes its quiz, looks a word up; then,
// as the course's author, validates a lesson sent back to draft.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];
const password = "Soleil-levant-2026!";

beforeAll(async () => {
  await engine.start();
  const email = uniqueEmail("learn");
  const userId = engine.tool("user", "create", "--email", email, "--password", password).trim();
  engine.tool("course", "author", "--user", userId);
  engine.tool("course", "withdraw", "--lesson", "09");
  ({ stage, page, errors } = await openSignedIn(engine, email, password));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

const nav = () => page.getByRole("navigation", { name: "Modules" });

describe("the course", () => {
  it("reads the first lesson and passes its quiz", async () => {
    await nav().getByRole("button", { name: "Apprentissage", exact: true }).click();
    await page.getByRole("heading", { name: "Ravodo du Roruv Oravov" }).waitFor();
    await page.getByText("Pour commencer").waitFor();
    await screenshot(page, "learn-home", { fullPage: true });
    await page.getByRole("button", { name: /Commencer le cours/u }).click();
    await page.getByRole("heading", { name: "Bougies et unités de temps", level: 1 }).waitFor();
    await page.locator(".cr-formula .katex-display").first().waitFor();
    await screenshot(page, "learn-lesson");

    const answers = [
      ["Question 1 sur 4", "11"],
      ["Question 2 sur 4", "Le plus haut des quatre bougies d'une heure qu'elle contient"],
      ["Question 3 sur 4", "Après la fin de la bougie, à l'ouverture de la suivante"],
      ["Question 4 sur 4", "2 h"],
    ] as const;
    for (const [question, choice] of answers) {
      const group = page.getByRole("group", { name: new RegExp(question, "u") });
      await group.getByRole("radio", { name: choice, exact: true }).check();
    }
    await page.getByRole("button", { name: "Corriger" }).click();
    await page.getByText("Score : 4 / 4", { exact: true }).waitFor();
    await page.getByText("Quiz réussi : la leçon compte comme terminée.").waitFor();
    await screenshot(page, "learn-quiz");
    await page.getByRole("button", { name: /Accueil du cours/u }).click();
    await page.getByText("quiz 4 / 4 ✓ réussi").waitFor();
    await page.getByText("À suivre").waitFor();
  });

  it("looks a word up in the lexicon", async () => {
    await page.getByRole("button", { name: "Ouvrir le lexique" }).click();
    await page.getByRole("heading", { name: "Les mots du trading" }).waitFor();
    await page.getByLabel("Chercher un mot : funding, drawdown…").fill("drawdown");
    await page.getByText("Drawdown", { exact: true }).waitFor();
    expect(await page.getByText(/^\d+ entrées? sur \d+$/u).innerText()).toMatch(/sur 5\d$/u);
    expect(await page.getByText("Bougie, chandelier", { exact: true }).count()).toBe(0);
    await screenshot(page, "learn-lexicon");
    await page.getByRole("button", { name: /Le cours/u }).click();
  });

  it("validates a draft lesson as the author", async () => {
    await page.getByRole("switch", { name: "Aperçu auteur" }).click();
    await page.getByText("brouillon").waitFor();
    await page.getByRole("button", { name: "Routines et discipline" }).click();
    await page.getByRole("heading", { name: "Routines et discipline", level: 1 }).waitFor();
    await page.getByRole("button", { name: /^Valider cette leçon \(auteur : /u }).click();
    await page.getByText(/^Valider au nom de .+ le texte de cette leçon/u).waitFor();
    await page.getByRole("button", { name: "Confirmer la validation" }).click();
    await page
      .getByText("Publiée : l'auteur a validé ce texte et ces compléments, tels qu'ils sont.")
      .waitFor();
    await screenshot(page, "learn-author");
    expect(errors).toEqual([]);
  });
});
