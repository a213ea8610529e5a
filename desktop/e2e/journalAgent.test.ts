import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  configuredOrigin,
  openSignedIn,
  type Stage,
  submitSignIn,
  TestEngine,
  uniqueEmail,
} from "./accountStage";
import { screenshot } from "./browser";

// A quick entry through the journal's agent: a sentence with a negation is asked about, never
// turned into a value; once answered, the prefilled form opens and is kept as a draft.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
const email = uniqueEmail("journal-agent");
const password = "Soleil-levant-2026!";

beforeAll(async () => {
  await engine.start();
  engine.tool("user", "create", "--email", email, "--password", password);
  ({ stage, page } = await openSignedIn(engine, email, password));
  page.on("dialog", (d) => void d.accept());
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

const column = () => page.getByRole("complementary", { name: "Agent du journal" });

async function openJournal(p: Page): Promise<void> {
  await p
    .getByRole("navigation", { name: "Modules" })
    .getByRole("button", { name: "Menu Stratégies" })
    .click();
  await p.getByRole("menuitem", { name: /^Journal/ }).click();
}

describe("the journal's agent", () => {
  it("turns a quick sentence into a draft, asking what the sentence does not say", async () => {
    await page.setViewportSize({ width: 1400, height: 900 });
    await openJournal(page);
    await page.getByRole("button", { name: "Créer mon journal" }).click();
    await page.getByText("Aucune entrée pour l'instant.").waitFor();
    if (!(await column().isVisible()))
      await page.getByRole("button", { name: "Agent", exact: true }).click();
    await column().getByText("Demande à l'agent").waitFor();
    await column().getByRole("button", { name: "Saisie rapide" }).click();
    const quick = page.getByRole("dialog", { name: "Saisie rapide" });
    await quick
      .getByLabel("Ton trade, en une phrase")
      .fill("long ETH, entré 3 120, pas de stop, sorti 3 180");
    await screenshot(page, "journal-agent-quick");
    await quick.getByLabel("Ton trade, en une phrase").press("Control+Enter");
    await quick.waitFor({ state: "detached" });

    // The negation is asked: nothing opens before the answer.
    const questions = column().getByRole("group", { name: "Questions de l'agent" });
    await questions.waitFor({ timeout: 15000 });
    await column()
      .getByText(/je ne devine pas une valeur/u)
      .waitFor();
    expect(await page.getByRole("dialog").count()).toBe(0);
    await screenshot(page, "journal-agent-question", { fullPage: true });
    await questions.getByRole("button", { name: /Laisser vide/u }).click();
    const recap = questions.getByLabel("Récapitulatif", { exact: true });
    if (await recap.isVisible()) await recap.click();
    await questions.getByRole("button", { name: "Envoyer mes réponses" }).click();

    // The prefill opens the form at once, with what was read and the stop left to fill.
    const editor = page.getByRole("dialog");
    await editor.getByText("Nouvelle entrée").first().waitFor({ timeout: 15000 });
    expect(await editor.getByLabel("Actif").inputValue()).toBe("ETH");
    await screenshot(page, "journal-agent-prefill", { fullPage: true });
    await editor.getByRole("button", { name: "Garder en brouillon" }).click();
    await editor.waitFor({ state: "detached" });
    await page.getByRole("button", { name: /ETH/u }).first().waitFor();
    await column().getByText("Ouverte", { exact: true }).waitFor();
    await screenshot(page, "journal-agent-column", { fullPage: true });
  });

  it("shows the column in the preview", async () => {
    const preview = await stage.context.newPage();
    await preview.setViewportSize({ width: 1400, height: 900 });
    await preview.goto(`${configuredOrigin}/`);
    await submitSignIn(preview, email, password);
    await preview.getByRole("navigation", { name: "Modules" }).waitFor();
    await openJournal(preview);
    await preview
      .getByRole("complementary", { name: "Agent du journal" })
      .getByText("Ouverte", { exact: true })
      .waitFor();
    await screenshot(preview, "journal-agent-preview", { fullPage: true });
  });
});
