import { readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import {
  appOrigin,
  configuredOrigin,
  openStage,
  type Stage,
  submitSignIn,
  TestEngine,
  uniqueEmail,
} from "./accountStage";

const engine = new TestEngine();
let stage: Stage;
let page: Page;

const password = "Soleil-levant-2026!";
const publishableKey: string = JSON.parse(
  readFileSync(resolve(__dirname, "..", "..", "config", "local.json"), "utf8"),
).auth.publishableKey;

beforeAll(async () => {
  await engine.start();
  stage = await openStage(engine);
  page = await stage.context.newPage();
});

afterEach(async (context) => {
  if (context.task.result?.state === "fail") {
    await page.screenshot({
      path: join(tmpdir(), `tavro-account-${context.task.name.replace(/\W+/g, "-")}.png`),
    });
  }
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

async function receiveCode(email: string): Promise<void> {
  await page.getByLabel("Adresse e-mail").fill(email);
  await page.getByRole("button", { name: "Recevoir un code", exact: true }).click();
  await page
    .getByText(`Un code à 6 chiffres est parti vers ${email}. Regarde aussi dans les indésirables.`)
    .waitFor();
}

async function frameShown(): Promise<void> {
  await page.getByRole("navigation", { name: "Modules" }).waitFor();
}

async function signOut(): Promise<void> {
  await page.locator(".frame-account").click();
  await page.getByRole("menuitem", { name: "Se déconnecter" }).click();
  await page.getByRole("heading", { name: "Se connecter" }).waitFor();
}

describe("account", () => {
  const email = uniqueEmail("ana");

  it("creates an account by code, then chooses its password", async () => {
    await page.goto(`${appOrigin}/`);
    await page.getByRole("button", { name: "Créer un compte" }).click();
    await page.getByRole("heading", { name: "Créer ton compte" }).waitFor();
    await receiveCode(email);
    expect(
      await page.getByRole("button", { name: /^Renvoyer un code \(dans \d+ s\)$/ }).isDisabled(),
    ).toBe(true);
    await page.getByLabel("Code reçu").fill(engine.tool("mailbox", "code", "--email", email));
    await page.getByRole("button", { name: "Continuer" }).click();

    await page.getByRole("heading", { name: "Choisis ton mot de passe" }).waitFor();
    await page
      .getByText(`Adresse confirmée : ${email}. Choisis le mot de passe de ton compte.`)
      .waitFor();
    await page.getByLabel("Mot de passe", { exact: true }).fill("court");
    expect(await page.getByRole("list", { name: "Le mot de passe demande" }).innerText()).toContain(
      "12 caractères au moins",
    );
    await page.getByRole("button", { name: "Créer mon compte" }).click();
    await page
      .getByText("Le mot de passe demande 12 caractères au moins, avec une minuscule")
      .waitFor();
    await page.getByLabel("Mot de passe", { exact: true }).fill(password);
    await page.getByRole("button", { name: "Créer mon compte" }).click();
    await frameShown();
    expect(await page.locator(".frame-account").innerText()).toContain(email);
  });

  it("keeps the session over a reload", async () => {
    await page.reload();
    await frameShown();
    expect(await page.locator(".frame-account").innerText()).not.toContain("Hors ligne");
  });

  it("signs out, then in again with the password", async () => {
    await signOut();
    await submitSignIn(page, email, "Pas-le-bon-2026!");
    await page
      .getByRole("alert")
      .getByText(/^L'adresse ou le mot de passe n'est pas le bon\./)
      .waitFor();
    await page.locator("#account-password").fill(password);
    await page.getByRole("button", { name: "Se connecter", exact: true }).click();
    await frameShown();
  });

  it("words a wrong code", async () => {
    // One code a minute per address: this flow uses an address of its own.
    const other = uniqueEmail("bruno");
    await signOut();
    await page.getByRole("button", { name: "Recevoir un code à la place" }).click();
    await receiveCode(other);
    const sent = engine.tool("mailbox", "code", "--email", other);
    const wrong = sent === "000000" ? "111111" : "000000";
    await page.getByLabel("Code reçu").fill(wrong);
    await page.getByRole("button", { name: "Se connecter", exact: true }).click();
    await page
      .getByRole("alert")
      .getByText("Ce code n'est pas le bon, ou il a expiré : vérifie-le, ou demande-en un nouveau.")
      .waitFor();
    await page.getByLabel("Code reçu").fill(sent);
    await page.getByRole("button", { name: "Se connecter", exact: true }).click();
    await frameShown();
  });

  it("resets the password by code and keeps the sign-in screen until it is saved", async () => {
    const email = uniqueEmail("chloe");
    engine.tool("user", "create", "--email", email, "--password", password);
    await signOut();
    await page.getByRole("button", { name: "Mot de passe oublié ?" }).click();
    await page.getByRole("heading", { name: "Mot de passe oublié" }).waitFor();
    await receiveCode(email);
    await page.getByLabel("Code reçu").fill(engine.tool("mailbox", "code", "--email", email));
    await page.getByRole("button", { name: "Continuer" }).click();
    await page.getByRole("heading", { name: "Nouveau mot de passe" }).waitFor();
    expect(await page.getByRole("navigation", { name: "Modules" }).count()).toBe(0);
    await page.getByLabel("Nouveau mot de passe", { exact: true }).fill("Nouvelle-lune-2027?");
    await page.getByRole("button", { name: "Enregistrer et me connecter" }).click();
    await frameShown();
    await signOut();
    await submitSignIn(page, email, "Nouvelle-lune-2027?");
    await frameShown();
  });

  it("opens offline from the stored session when the engine cannot be reached", async () => {
    // An expired access token makes the client ask the auth service, which is down.
    await page.evaluate(() => {
      const stored = JSON.parse(localStorage.getItem("tavro-account") ?? "{}");
      stored.expires_at = Math.floor(Date.now() / 1000) - 60;
      localStorage.setItem("tavro-account", JSON.stringify(stored));
    });
    stage.engineDown = true;
    try {
      await page.reload();
      await page.getByText("Hors ligne · Version 0.1.20").waitFor();
      await page.getByText("Moteur injoignable").waitFor();
    } finally {
      stage.engineDown = false;
    }
  });

  it("signs in through the provider page, completing when the page comes back with the code", async () => {
    await page.reload();
    await frameShown();
    await signOut();
    const popup = stage.context.waitForEvent("page");
    const asked = stage.context.waitForEvent("request", (request) =>
      request.url().includes("/auth/v1/authorize"),
    );
    await page.getByRole("button", { name: "Continuer avec Google" }).click();
    const provider = await popup;
    const request = await asked;
    // The authorise address opens as a new window, never in the interface's own page.
    expect(request.frame().page()).toBe(provider);
    const authorise = new URL(request.url());
    expect(authorise.origin + authorise.pathname).toBe(`${configuredOrigin}/auth/v1/authorize`);
    expect(authorise.searchParams.get("provider")).toBe("google");
    expect(authorise.searchParams.get("prompt")).toBe("select_account");
    expect(authorise.searchParams.get("redirect_to")).toBe("tavro://auth/callback");
    await page.getByRole("heading", { name: "Continue dans ton navigateur" }).waitFor();
    await page
      .getByText("La page de Google s'est ouverte dans ton navigateur.", { exact: false })
      .waitFor();

    const googleEmail = uniqueEmail("gaspard");
    await provider.getByLabel("Adresse e-mail").fill(googleEmail);
    await provider.getByRole("button", { name: "Autoriser Tavro" }).click();
    await provider.getByText("Retour vers Tavro").waitFor();
    const callback = new URL(stage.callback ?? "");
    const code = callback.searchParams.get("code");
    expect(code).toBeTruthy();
    await provider.close();

    // What the shell's relay does: reload the window at its origin with the return's parameters.
    await page.goto(`${appOrigin}/?code=${encodeURIComponent(code ?? "")}`);
    await frameShown();
    expect(await page.locator(".frame-account").getAttribute("title")).toMatch(
      new RegExp(`^${googleEmail} · Google\\n`),
    );
    expect(page.url()).toBe(`${appOrigin}/`);
  });

  it("ends signed out with the provider's reason when the return carries an error", async () => {
    await signOut();
    await page.goto(
      `${appOrigin}/?error=access_denied&error_code=provider_disabled&error_description=Connexion%20refus%C3%A9e`,
    );
    await page.getByRole("alert").getByText("Connexion refusée").waitFor();
    expect(page.url()).toBe(`${appOrigin}/`);
  });

  it("shows the cancelled-deletion banner when signing in again cancels a deletion request", async () => {
    await submitSignIn(page, email, password);
    await frameShown();
    const token = await page.evaluate(
      () => JSON.parse(localStorage.getItem("tavro-account") ?? "{}").access_token,
    );
    const asked = await engine.post(
      "/functions/v1/account-deletion",
      { action: "request" },
      token,
      publishableKey,
    );
    expect(asked.status).toBe(200);
    await signOut();
    await submitSignIn(page, email, password);
    const banner = page.getByText("Suppression annulée.");
    await banner.waitFor();
    expect(await page.locator(".account-banner").innerText()).toMatch(
      /Tu t'es reconnecté : ton compte, dont tu avais demandé la suppression le \d{1,2} \S+ \d{4}, reste ouvert, avec tout ce qu'il contient\./,
    );
    await page.getByRole("button", { name: "Fermer" }).click();
    await banner.waitFor({ state: "detached" });
  });
});
