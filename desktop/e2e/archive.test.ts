import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  appOrigin,
  configuredOrigin,
  openStage,
  type Stage,
  submitSignIn,
  TestEngine,
  uniqueEmail,
} from "./accountStage";
import { screenshot } from "./browser";

// In the preview, the owner lists the archive's months, plans one, reads its first hour, reads
// the month under a ceiling too small for it (the worst edge: it stops before going past it),
// reads it again whole and checks it against the public fills. The desktop origin has no such
// section.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
const password = "Soleil-levant-2026!";
const owner = uniqueEmail("archive");

beforeAll(async () => {
  // A small universe keeps a month of the stand-in archive to a few megabytes.
  const before = process.env.TAVRO_TRADER_UNIVERSE;
  process.env.TAVRO_TRADER_UNIVERSE = "60";
  try {
    await engine.start();
  } finally {
    if (before === undefined) delete process.env.TAVRO_TRADER_UNIVERSE;
    else process.env.TAVRO_TRADER_UNIVERSE = before;
  }
  stage = await openStage(engine);
  page = await stage.context.newPage();
  engine.tool("user", "create", "--email", owner, "--password", password);
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

async function openConnectors(p: Page): Promise<void> {
  await p
    .getByRole("navigation", { name: "Modules" })
    .getByRole("button", { name: "Connecteurs", exact: true })
    .click();
  await p.getByRole("heading", { name: "Plateformes · 27" }).waitFor();
}

describe("the market-data archive", () => {
  it("plans a month and reads its first hour", async () => {
    await page.goto(`${configuredOrigin}/`);
    await submitSignIn(page, owner, password);
    await openConnectors(page);
    const card = page.getByRole("article", { name: "Archive d'Hyperliquid" });
    await card.getByText("Archive simulée : sans clé").waitFor();
    await card.getByRole("button", { name: "Lister les mois" }).click();
    await card.getByLabel("Mois").waitFor();
    const chosen = await card.getByLabel("Mois").inputValue();
    expect(chosen).toMatch(/^2026-\d\d$/);
    await card.getByRole("button", { name: "Lister ce mois" }).click();
    await card.getByText(/^Déjà sur le poste : 0\so · reste à lire : /).waitFor();
    await card.getByRole("button", { name: /^Lire le \d\d\/\d\d\/2026, 0 h UTC/ }).click();
    await card.getByText("Format attendu").waitFor();
    await card.getByText("Les heures des dossiers sont en UTC.").waitFor();
    await screenshot(card, "archive-planned");
  });

  it("stops before going past a ceiling, then reads the month whole and checks it", async () => {
    const card = page.getByRole("article", { name: "Archive d'Hyperliquid" });
    const ceiling = card.getByLabel("Plafond, en Go");
    await ceiling.fill("0,0002");
    await card.getByRole("button", { name: /^Lire le mois/ }).click();
    await card.getByText(/jusqu'à 200\u00a0ko transférés depuis AWS/).waitFor();
    await card.getByRole("button", { name: "Confirmer la lecture" }).click();
    await card
      .getByText(/^Téléchargement et rangement · .* : arrêtée/)
      .waitFor({ timeout: 60_000 });
    await card
      .getByText(
        "Le fichier suivant dépasserait le plafond : la lecture s'arrête avant, sans le lire.",
      )
      .waitFor();
    await screenshot(page, "archive-stopped-at-ceiling", { fullPage: true });

    await ceiling.fill("");
    await card.getByRole("button", { name: /^Lire le mois/ }).click();
    await card.getByRole("button", { name: "Confirmer la lecture" }).click();
    await card.getByText(/^Regroupement par wallet · .* : terminée/).waitFor({ timeout: 90_000 });
    await card.getByText(/^\d+ heures lues · [\d\u202f]+ exécutions · \d+ wallets · /).waitFor();

    await card.getByRole("button", { name: "Contrôler" }).click();
    await card.getByText("Concordant").waitFor();
    await card
      .getByText(
        /^\d+ wallets comparés : [\d\u202f]+ exécutions identiques, 0 seulement dans l'archive, 0 seulement dans l'API\.$/,
      )
      .waitFor();
    await page
      .getByRole("article", { name: "Exécutions passées, par Dwellir" })
      .getByText(/^Plafond : 50\u202f000 exécutions par trader/)
      .waitFor();
    await screenshot(card, "archive-checked");
  });

  it("is not offered at the desktop origin", async () => {
    const desktop = await stage.context.newPage();
    await desktop.goto(`${appOrigin}/`);
    await submitSignIn(desktop, owner, password);
    await openConnectors(desktop);
    expect(await desktop.getByRole("heading", { name: "Données" }).count()).toBe(0);
    await screenshot(desktop, "archive-desktop-none", { fullPage: true });
    await desktop.close();
  });
});
