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

// A broker's CSV (semicolons, decimal commas, day-first dates) imported into a new journal:
// mapped by the code, checked row by row, committed as drafts seen in the chronology with their
// R, then undone from the imports made; the panel is also looked at in the preview.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
const email = uniqueEmail("import");
const password = "Soleil-levant-2026!";

const csv = [
  "Date;Actif;Sens;Entrée;Stop;Sortie;Setup",
  "05/03/2026 14:30;BTC;Achat;3 120,5;3 100;3 161,5;Cassure",
  "06/03/2026 09:00;ETH;Vente;1 800;1 820;1 760;Retest",
  "07/03/2026 10:00;SOL;plat;100;95;110;Cassure",
].join("\r\n");

beforeAll(async () => {
  await engine.start();
  engine.tool("user", "create", "--email", email, "--password", password);
  ({ stage, page } = await openSignedIn(engine, email, password));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

async function openJournal(on: Page): Promise<void> {
  await on
    .getByRole("navigation", { name: "Modules" })
    .getByRole("button", { name: "Menu Stratégies" })
    .click();
  await on.getByRole("menuitem", { name: /^Journal/ }).click();
  await on.getByRole("menu").waitFor({ state: "detached" });
}

const panel = (on: Page) => on.getByRole("dialog", { name: "Importer dans le journal" });

describe("the journal's file import", () => {
  it("imports a CSV of trades and shows them in the journal with their figures", async () => {
    await openJournal(page);
    await page.getByRole("button", { name: "Créer mon journal" }).click();
    await page.getByText("Aucune entrée pour l'instant.").waitFor();
    await page
      .getByRole("navigation", { name: "Vues et réglages du journal" })
      .getByRole("button", { name: "Imports" })
      .click();
    await panel(page).getByText("Aucun import pour l'instant.").waitFor();
    await screenshot(page, "journal-import-source");

    await panel(page)
      .getByLabel("Fichier à importer")
      .setInputFiles({
        name: "courtier mars.csv",
        mimeType: "text/csv",
        buffer: Buffer.from(csv, "utf8"),
      });
    await panel(page).getByText("3 lignes · 2 prêtes · 1 sautée, avec un problème").waitFor();
    await panel(page)
      .getByText("Ligne 4 · colonne C : « plat » n'est pas un choix de ce champ.")
      .waitFor();
    await panel(page).getByText("+2,0\u00a0R ▲").first().waitFor();
    await screenshot(page, "journal-import-form");
    await screenshot(panel(page).locator(".imports-mapping"), "journal-import-mapping");
    await screenshot(panel(page).locator(".imports-check"), "journal-import-check");

    await panel(page).getByRole("button", { name: "Importer 2 entrées en brouillon" }).click();
    await panel(page)
      .getByText(
        /^2 entrées importées en brouillon depuis « courtier mars\.csv » ; 1 ligne sautée, avec un problème\. Import du /,
      )
      .waitFor();
    await screenshot(page, "journal-import-done");
    await panel(page).getByRole("button", { name: "Voir les entrées importées" }).click();
    await panel(page).waitFor({ state: "detached" });
    await page.getByText("2 entrées", { exact: true }).waitFor();
    // The summary can come before the rows, and the list is read again once the filter lands.
    await expect.poll(() => page.getByText("+2,0\u00a0R ▲").count(), { timeout: 15_000 }).toBe(2);
    await screenshot(page, "journal-import-entries", { fullPage: true });
  });

  it("undoes the import from the imports made", async () => {
    await page
      .getByRole("navigation", { name: "Vues et réglages du journal" })
      .getByRole("button", { name: "Imports" })
      .click();
    const made = panel(page)
      .getByRole("listitem")
      .filter({ hasText: "courtier mars.csv · Fichier" });
    await made.getByRole("button", { name: "Annuler l'import" }).click();
    await made.getByRole("alertdialog").getByRole("button", { name: "Annuler l'import" }).click();
    await made.getByText("Import « courtier mars.csv » annulé.").waitFor();
    await made.getByText("Annulé", { exact: true }).waitFor();
    await panel(page).getByRole("button", { name: "Fermer les imports" }).click();
    await page.getByText("Aucune entrée pour l'instant.").waitFor();
  });

  it("shows the panel in the preview", async () => {
    const preview = await stage.context.newPage();
    await preview.goto(`${configuredOrigin}/`);
    await submitSignIn(preview, email, password);
    await preview.getByRole("navigation", { name: "Modules" }).waitFor();
    await openJournal(preview);
    await preview
      .getByRole("navigation", { name: "Vues et réglages du journal" })
      .getByRole("button", { name: "Imports" })
      .click();
    await panel(preview)
      .getByText(/courtier mars\.csv · Fichier/)
      .waitFor();
    await screenshot(preview, "journal-import-preview");
  });
});
