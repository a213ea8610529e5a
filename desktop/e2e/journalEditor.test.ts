import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, it } from "vitest";
import {
  configuredOrigin,
  openSignedIn,
  type Stage,
  submitSignIn,
  TestEngine,
  uniqueEmail,
} from "./accountStage";
import { screenshot } from "./browser";

// The journal's own shaping and writing: a template made in the form, an entry written in it
// with a capture, trashed and restored, and a category merge undone from its notice.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let userId: string;
const email = uniqueEmail("journal-editor");
const password = "Soleil-levant-2026!";

// A 40 × 30 orange PNG.
const capture = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAACgAAAAeCAIAAADRv8uKAAAAKklEQVR4nO3NMQ0AAAgDsAnBO1JBBhxN+jfTdSJisVgsFovFYrFYLP4bL9h2GFm6qFVCAAAAAElFTkSuQmCC",
  "base64",
);

beforeAll(async () => {
  await engine.start();
  userId = engine.tool("user", "create", "--email", email, "--password", password);
  ({ stage, page } = await openSignedIn(engine, email, password));
  page.on("dialog", (d) => void d.accept());
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

const views = () => page.getByRole("navigation", { name: "Vues et réglages du journal" });
const drawer = () => page.getByRole("dialog");

async function openJournal(): Promise<void> {
  await page
    .getByRole("navigation", { name: "Modules" })
    .getByRole("button", { name: "Menu Stratégies" })
    .click();
  await page.getByRole("menuitem", { name: /^Journal/ }).click();
}

describe("the journal's editor", () => {
  it("makes a template in the form", async () => {
    await openJournal();
    await page.getByRole("button", { name: "Créer mon journal" }).click();
    await page.getByText("Aucune entrée pour l'instant.").waitFor();
    await views().getByRole("button", { name: "Modèles" }).click();
    await drawer().getByRole("button", { name: "+ Nouveau modèle" }).click();
    await drawer().getByLabel("Nom du modèle").fill("Scalp");
    await drawer().getByRole("button", { name: "+ Ajouter un champ" }).click();
    await drawer().getByLabel("Nom du champ").nth(0).fill("Actif");
    await drawer().getByRole("button", { name: "+ Ajouter un champ" }).click();
    await drawer().getByLabel("Nom du champ").nth(1).fill("Graphique");
    await drawer().getByLabel("Type").nth(1).selectOption("image");
    await screenshot(page, "journal-template-form", { fullPage: true });
    await drawer().getByRole("button", { name: "Créer le modèle" }).click();
    await drawer().getByText("Modèle « Scalp » créé (v1).").waitFor();
    await drawer().getByRole("button", { name: "Fermer" }).first().click();
    await drawer().waitFor({ state: "detached" });
  });

  it("writes an entry with a capture, then trashes and restores it", async () => {
    await page.keyboard.press("n");
    await drawer().getByText("Nouvelle entrée").first().waitFor();
    await drawer().getByLabel("Modèle", { exact: true }).selectOption({ label: "Scalp" });
    await drawer().getByLabel("Actif").fill("ETH");
    await drawer()
      .getByLabel("Choisir des captures pour Graphique")
      .setInputFiles({ name: "graphique.png", mimeType: "image/png", buffer: capture });
    const thumb = drawer().getByRole("button", {
      name: "Ouvrir la capture en grand : Graphique, capture 1",
    });
    await thumb.locator("img").waitFor();
    await thumb.click();
    // The full image opens inside the application, never in a tab.
    await page.getByRole("dialog", { name: "Graphique, capture 1" }).locator("img").waitFor();
    await page.waitForTimeout(500); // the dialog's entrance, for the picture only
    await screenshot(page, "journal-capture-dialog");
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Graphique, capture 1" }).waitFor({ state: "detached" });
    await screenshot(page, "journal-entry-new", { fullPage: true });
    await drawer().getByRole("button", { name: "Enregistrer", exact: true }).click();
    await drawer().waitFor({ state: "detached" });

    await page.getByRole("button", { name: /ETH/ }).first().click();
    await drawer().getByText("Entrée · Scalp · v1").waitFor();
    await drawer().getByRole("button", { name: "Mettre à la corbeille" }).click();
    await drawer().getByText("À la corbeille : restaurable pendant 30 jours.").waitFor();
    await drawer().getByText("À la corbeille", { exact: true }).waitFor();
    await drawer().getByRole("button", { name: "Restaurer" }).click();
    await drawer().getByText("Entrée restaurée.").waitFor();
    await drawer().getByRole("button", { name: "Mettre à la corbeille" }).waitFor();
    await screenshot(page, "journal-entry-existing", { fullPage: true });
    await drawer().getByRole("button", { name: "Fermer" }).first().click();
    await drawer().waitFor({ state: "detached" });
  });

  it("merges two values and undoes the merge", async () => {
    engine.tool("seed", "journal", "--user", userId, "--entries", "40");
    await page.reload();
    await openJournal();
    await views().getByRole("button", { name: "Catégories" }).click();
    await drawer()
      .getByRole("button", { name: /^Setups/ })
      .click();
    await drawer()
      .getByRole("combobox", { name: "Fusionner dans…" })
      .first()
      .selectOption({ label: "Rebond" });
    await drawer()
      .getByText(/entrées? passe/)
      .waitFor();
    await screenshot(page, "journal-merge", { fullPage: true });
    await drawer().getByRole("button", { name: "Fusionner", exact: true }).click();
    await drawer()
      .getByText(/^« Cassure » fusionnée dans « Rebond » : \d+ entrées? changées?\./)
      .first()
      .waitFor();
    await drawer().getByRole("button", { name: "Annuler la fusion" }).click();
    await drawer().getByText("Fusion annulée : chaque entrée a retrouvé sa valeur.").waitFor();
    await drawer().getByRole("textbox", { name: "Libellé de Cassure" }).waitFor();
  });

  it("shows the settings in the preview", async () => {
    const preview = await stage.context.newPage();
    preview.on("dialog", (d) => void d.accept());
    await preview.goto(`${configuredOrigin}/`);
    await submitSignIn(preview, email, password);
    await preview.getByRole("navigation", { name: "Modules" }).waitFor();
    await preview
      .getByRole("navigation", { name: "Modules" })
      .getByRole("button", { name: "Menu Stratégies" })
      .click();
    await preview.getByRole("menuitem", { name: /^Journal/ }).click();
    await preview
      .getByRole("navigation", { name: "Vues et réglages du journal" })
      .getByRole("button", { name: "Réglages" })
      .click();
    await preview.getByText(/enregistrés en clair sur ce poste/).waitFor();
    await screenshot(preview, "journal-settings-preview", { fullPage: true });
  });
});
