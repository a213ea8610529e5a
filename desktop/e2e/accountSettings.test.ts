import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openSignedIn, type Stage, TestEngine, uniqueEmail } from "./accountStage";
import { screenshot } from "./browser";

// The account page and the settings page: a name and a photo, a password changed on a sign-in
// older than the engine's reauthentication delay (3 s here), the AI spend after a maker turn, and
// the notifications.

const engine = new TestEngine(["--auth-reauthenticate-after", "3"]);
let stage: Stage;
let page: Page;
let errors: string[];
const email = uniqueEmail("account-page");
const password = "Soleil-levant-2026!";

// A 4 × 2 PNG, wider than tall, so the reduction crops it.
const png = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAIAAADwyuo0AAAAEElEQVR4nGM4UaEBRwzIHACXWgtB+VT+egAAAABJRU5ErkJggg==",
  "base64",
);

beforeAll(async () => {
  await engine.start();
  engine.tool("user", "create", "--email", email, "--password", password);
  ({ stage, page, errors } = await openSignedIn(engine, email, password));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

async function openFromMenu(item: "Mon compte" | "Paramètres"): Promise<void> {
  await page.locator(".frame-account").click();
  await page.getByRole("menuitem", { name: new RegExp(`^${item}`, "u") }).click();
}

describe("the account page", () => {
  it("keeps the name as stored and shows the photo, again after a reload", async () => {
    await openFromMenu("Mon compte");
    const name = page.getByLabel("Ton prénom");
    await name.fill("  Camille   Durand ");
    await name.blur();
    expect(await name.inputValue()).toBe("Camille Durand");
    await page.locator(".frame-account__name", { hasText: "Camille Durand" }).waitFor();

    await page.getByRole("button", { name: "Modifier la photo" }).click();
    await page
      .getByLabel("Choisir une photo")
      .setInputFiles({ name: "large.png", mimeType: "image/png", buffer: png });
    await page.getByRole("status").filter({ hasText: "Photo enregistrée" }).waitFor();
    await page.getByRole("button", { name: "Retirer la photo" }).waitFor();
    await screenshot(page, "account-photo-dialog");
    await page.getByRole("button", { name: "Fermer" }).click();

    await page.reload();
    await page.locator(".frame-account .account-avatar__photo").waitFor();
    const size = await page
      .locator(".frame-account .account-avatar__photo")
      .evaluate((img: HTMLImageElement) => `${img.naturalWidth}x${img.naturalHeight}`);
    expect(size).toBe("256x256");
  });

  it("asks for a code before changing the password on an old sign-in", async () => {
    await page.waitForTimeout(3500);
    await openFromMenu("Mon compte");
    // The account was made with a password, so this one replaces it.
    await page.getByRole("button", { name: "Changer", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Changer de mot de passe" });
    const next = "Nouveau-Matin-2027?";
    await dialog.getByLabel("Nouveau mot de passe").fill(next);
    await dialog.getByRole("button", { name: "Enregistrer" }).click();
    await dialog.getByText(/il faut une connexion de moins de 24 heures/u).waitFor();
    await dialog.getByLabel("Code reçu").fill(engine.tool("mailbox", "code", "--email", email));
    await dialog.getByRole("button", { name: "Confirmer" }).click();
    await dialog.getByText(/Mot de passe enregistré/u).waitFor();
    await dialog.getByRole("button", { name: "Fermer", exact: true }).last().click();
    await page.getByText(/^Choisi le /u).waitFor();
    await screenshot(page, "account-page", { fullPage: true });
  });
});

describe("the settings page", () => {
  it("reads the AI spend after a maker turn", async () => {
    await page.getByRole("button", { name: "Menu Stratégies" }).click();
    await page.getByRole("menuitem", { name: /Rododizud Azaze/u }).click();
    await page.getByRole("heading", { name: "Fais ta stratégie." }).waitFor();
    await page.locator(".maker-template").first().click();
    await page.getByLabel("Ta stratégie, pour l'agent").press("Enter");
    await page.getByRole("log", { name: "Discussion avec l'agent" }).waitFor();
    await page.locator(".maker-message.is-agent").first().waitFor({ timeout: 30_000 });
    await page.locator(".kit-thinking").waitFor({ state: "detached", timeout: 30_000 });

    await page.getByRole("button", { name: "Paramètres", exact: true }).click();
    const uses = page.getByRole("table", { name: "Dépense de l'IA ce mois-ci, par usage" });
    await uses.waitFor();
    const row = uses.getByRole("row", { name: /Agent de Rododizud Azaze/u });
    expect(await row.innerText()).toMatch(/\d+ appels?\s+0\u00a0\$/u);
    await page.getByText(/^Par modèle, ce mois-ci : tavro-sim-1 0\u00a0\$/u).waitFor();
    await page
      .getByRole("navigation", { name: "Parties des paramètres" })
      .getByRole("button", { name: "Intelligence artificielle" })
      .click();
    await page.waitForTimeout(800);
    await screenshot(page, "settings-spend");
  });

  it("switches the routine notifications and follows the permission", async () => {
    const routines = page.getByRole("switch", { name: "Rapports des routines" });
    expect(await routines.isChecked()).toBe(true);
    await routines.click();
    expect(await routines.isChecked()).toBe(false);
    const stored = await page.evaluate(() => localStorage.getItem("tavro-preferences") ?? "");
    expect(JSON.parse(stored).notifications.routines).toBe(false);

    await page.getByText("Pas encore autorisées").waitFor();
    await stage.context.grantPermissions(["notifications"]);
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await page.getByText("Autorisées", { exact: true }).waitFor();
    expect(await page.getByRole("button", { name: "Envoyer un essai" }).isEnabled()).toBe(true);
    // The failures the pages expect: no photo yet, a password change that asks for a code, and the
    // course service, which this engine does not run.
    const expected = [
      /avatars\/[^/]+\/avatar\.jpg/u,
      /\/auth\/v1\/user$/u,
      /\/api\/course\/health$/u,
      /Failed to load resource: the server responded with a status of (400|404)/u,
    ];
    expect(errors.filter((e) => !expected.some((known) => known.test(e)))).toEqual([]);
  });
});
