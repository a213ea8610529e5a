import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openNewUser, type Stage, TestEngine } from "./accountStage";
import { screenshot } from "./browser";

// A user links OKX's demo, connects the simulator, sets safeguards, sends a test order, stops
// everything with the emergency stop and re-arms; then the worst edge, a lost answer.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];

beforeAll(async () => {
  await engine.start();
  ({ stage, page, errors } = await openNewUser(engine, "connectors"));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

describe("connectors", () => {
  it("links a demo platform with its key", async () => {
    await page
      .getByRole("navigation", { name: "Modules" })
      .getByRole("button", { name: "Connecteurs", exact: true })
      .click();
    await page.getByRole("heading", { name: "Plateformes · 27" }).waitFor();
    await page.getByRole("button", { name: /^OKX/ }).click();
    const dialog = page.getByRole("dialog", { name: "Connecter OKX" });
    await dialog.waitFor();
    const fields = dialog.locator("input[type=password]");
    await fields.nth(0).fill("ak-demo-1234567890");
    await fields.nth(1).fill("sk-demo-abcdef123456");
    await fields.nth(2).fill("phrase-de-test");
    await dialog.getByRole("button", { name: "Connecter", exact: true }).click();
    await dialog.getByText(/^Connecté en démo : outils, clé, compte et démo vérifiés/).waitFor();
    await dialog.getByRole("table", { name: "Positions ouvertes du compte démo d'OKX" }).waitFor();
    await screenshot(page, "connectors-okx-demo");
    await dialog.getByRole("button", { name: "Fermer", exact: true }).click();
    await dialog.waitFor({ state: "detached" });
  });

  it("sets safeguards, sends a test order, stops everything and re-arms", async () => {
    await page.getByRole("button", { name: /^ZivaV/ }).click();
    await page.getByRole("button", { name: "Connecter le simulateur" }).click();
    await page.getByRole("button", { name: "Déconnecter" }).waitFor();

    const leverage = page.getByLabel(/^Levier maximal/);
    await leverage.fill("5");
    await page.getByRole("button", { name: "Enregistrer les garde-fous" }).click();
    await page.getByText("Garde-fous enregistrés : ils valent pour le prochain ordre.").waitFor();
    await page.getByText("De 1 à 5.").waitFor();

    await page.getByLabel(/^Quantité/).fill("0,001");
    await page.getByLabel(/^Stop \(obligatoire\)/).fill("1000");
    await page.getByRole("button", { name: "Envoyer l'ordre de test" }).click();
    await page.getByRole("heading", { name: /^Ordre confirmé · ordre sim-1/ }).waitFor();
    await page.getByRole("button", { name: "Fermer 100 %" }).waitFor();
    await screenshot(page, "connectors-zivav-order", { fullPage: true });

    await page.getByRole("button", { name: "Tout arrêter" }).click();
    await page.getByText(/^Arrêt demandé à .* Un connecteur n'était pas branché/).waitFor();
    await page.getByText(/^Arrêt actif depuis/).waitFor();
    await page.getByText("Aucune position ouverte.").waitFor();
    await page.getByRole("button", { name: "Réarmer" }).click();
    await page.getByRole("button", { name: "Oui, réarmer" }).click();
    await page
      .getByText(/^Réarmé à .* : les ordres de test peuvent de nouveau partir\.$/)
      .waitFor();
    await page.getByText(/^Annule les ordres ouverts/).waitFor();
  });

  it("never resends a lost order: the result is unknown until the account is re-read", async () => {
    // The switch shows the engine's answer, not the click: it turns on once the fault is set.
    const lose = page.getByRole("checkbox", { name: /Perdre la prochaine réponse/ });
    await lose.click();
    await expect.poll(() => lose.isChecked()).toBe(true);
    await page.getByRole("button", { name: "Envoyer l'ordre de test" }).click();
    await page.getByRole("heading", { name: "Résultat inconnu" }).waitFor();
    await page.getByText(/^Résultat inconnu sur BTC : relis le compte/).waitFor();
    await page.locator(".cx-result").getByRole("button", { name: "Vérifier le compte" }).click();
    await page.getByText(/^Compte relu à .* : 1 position, 0 ordre ouvert\./).waitFor();
    await page.getByRole("cell", { name: "Compte relu" }).first().waitFor();
    await screenshot(page, "connectors-zivav-unknown", { fullPage: true });
    expect(errors).toEqual([]);
  });
});
