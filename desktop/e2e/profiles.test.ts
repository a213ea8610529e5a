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

// Old profiles: make one, try it blind against the simulated models, backtest it, lock it and join
// it to a strategy in the maker. The worst edge: a locked version takes no edit.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];
const email = uniqueEmail("profiles");
const password = "Soleil-levant-2026!";

beforeAll(async () => {
  await engine.start();
  const userId = engine.tool("user", "create", "--email", email, "--password", password);
  engine.tool("seed", "strategies", "--user", userId);
  engine.tool("seed", "profiles", "--user", userId);
  ({ stage, page, errors } = await openSignedIn(engine, email, password));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

describe("old profiles", () => {
  it("makes a profile from a template and saves it with Ctrl+S", async () => {
    await page
      .getByRole("navigation", { name: "Modules" })
      .getByRole("button", { name: "Stratégies", exact: true })
      .click();
    await page.getByRole("button", { name: "Anciens profils (v0)" }).click();
    await page.getByText("Anciens profils · v0").waitFor();
    await page.getByRole("button", { name: "Nouveau : Profil vide" }).click();
    // The new profile's editor, not the seeded one's it replaces.
    const name = page.getByLabel("Nom du profil");
    await page.locator('input[value="Nouveau profil"]').waitFor();
    await name.fill("Rebond du matin");
    await page
      .getByLabel("Ta méthode (4000 caractères au plus)")
      .fill(
        "J'achète quand le prix repasse au-dessus de sa moyenne exponentielle 20. Stop sous le dernier creux, objectif à deux fois le risque. Je sors si le prix repasse sous la moyenne.",
      );
    await page.getByRole("button", { name: "Ajouter une règle" }).click();
    await page
      .getByLabel("Texte de la règle R1")
      .fill("J'achète quand le prix repasse au-dessus de sa moyenne exponentielle 20.");
    await page.getByLabel("Validée").check();
    await page.keyboard.press("Control+s");
    await page.getByRole("button", { name: "Enregistré" }).waitFor();
    await screenshot(page, "profiles-editor", { fullPage: true });
  });

  it("runs a trial blind, then reveals the simulated models' decisions", async () => {
    await page.getByRole("button", { name: "Épreuve" }).click();
    await page.getByRole("button", { name: "Commencer l'épreuve" }).click();
    await page.getByText("0 / 8 réponse(s) de ta part.").waitFor();
    expect(await page.getByText(/tavro-sim-decision/).count()).toBe(0);
    for (let n = 1; n <= 8; n += 1) {
      await page.getByRole("button", { name: "Répondre" }).first().click();
      await page.getByText(`${n} / 8 réponse(s) de ta part.`).waitFor();
    }
    await page.getByRole("button", { name: "Dévoiler les décisions de l'IA" }).click();
    await page.getByText(/^Verdict : \d accord\(s\) sur 8/).waitFor();
    expect(await page.locator("strong", { hasText: "tavro-sim-decision-trend-1" }).count()).toBe(8);
    await page.getByRole("button", { name: "Voir le relevé" }).first().click();
    await page.locator(".profiles-chart").first().waitFor();
    await screenshot(page, "profiles-trial", { fullPage: true });
  });

  it("backtests the profile with the AI, then locks the version", async () => {
    await page.getByRole("button", { name: "Backtest", exact: true }).click();
    await page.getByRole("button", { name: "1 jour" }).click();
    await page.getByRole("button", { name: "Lancer le backtest" }).click();
    await page.getByRole("article", { name: "Passe 1" }).waitFor({ timeout: 30_000 });
    expect(await page.getByText("Résultat net").count()).toBe(1);
    await screenshot(page, "profiles-backtest", { fullPage: true });

    await page.getByRole("button", { name: "Profil", exact: true }).click();
    await page.getByText("Tout est prêt : la version peut être verrouillée.").waitFor();
    await page.getByRole("button", { name: "Verrouiller la version" }).click();
    await page.getByRole("button", { name: "Confirmer le verrou" }).click();
    await page.getByRole("button", { name: "Créer la version 2" }).waitFor();
    // Locked: nothing takes an edit, and the AI says why.
    expect(await page.getByLabel("Nom du profil").isDisabled()).toBe(true);
    await page.getByRole("button", { name: "Demander ses questions à l'IA" }).click();
    await page
      .getByText("Version verrouillée : crée une nouvelle version pour demander à l'IA.")
      .waitFor();
  });

  it("shows the market snapshot with its panes", async () => {
    await page.getByRole("button", { name: "Relevé en direct" }).click();
    const chart = page.locator(".profiles-chart [data-panes]").first();
    await chart.waitFor();
    expect(await chart.getAttribute("data-panes")).toBe("340");
    await screenshot(page, "profiles-snapshot", { fullPage: true });
  });

  it("joins the profile to a strategy in the maker", async () => {
    await page.getByRole("button", { name: "← Retour aux stratégies" }).click();
    await page.getByText("Idée du dimanche").click();
    await page.getByRole("button", { name: "Joindre des fichiers" }).click();
    await page.getByText("Joindre un ancien profil").click();
    await page.getByRole("menuitem", { name: /Rebond du matin/ }).click();
    await page
      .getByText(/Ancien profil - Rebond du matin \(v1\)\.txt/)
      .first()
      .waitFor();
    await screenshot(page, "profiles-maker-import");
    expect(errors).toEqual([]);
  });

  it("reads the locked profile in the preview", async () => {
    const preview = await stage.context.newPage();
    await preview.goto(`${configuredOrigin}/`);
    await submitSignIn(preview, email, password);
    await preview
      .getByRole("navigation", { name: "Modules" })
      .getByRole("button", { name: "Stratégies", exact: true })
      .click();
    await preview.getByRole("button", { name: "Anciens profils (v0)" }).click();
    await preview.getByText("Anciens profils · v0").waitFor();
    // The profile touched last opens first: the one just locked.
    await preview.getByRole("button", { name: "Créer la version 2" }).waitFor();
    await screenshot(preview, "profiles-preview");
    await preview.close();
  });
});
