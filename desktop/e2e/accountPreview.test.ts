import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  configuredOrigin,
  openStage,
  type Stage,
  submitSignIn,
  TestEngine,
  uniqueEmail,
} from "./accountStage";
import { screenshot } from "./browser";

// The preview: the built interface served by the engine at its own origin (kind `preview`, no
// remote service), where the computer belongs to the first account that signs in on it. The page
// is opened at the configured origin, which the stage relays to the test engine, so the preview's
// `connect-src 'self'` holds as it does on a real install.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
const password = "Soleil-levant-2026!";
const owner = uniqueEmail("owner");
const visitor = uniqueEmail("visitor");

beforeAll(async () => {
  await engine.start();
  stage = await openStage(engine);
  page = await stage.context.newPage();
  engine.tool("user", "create", "--email", owner, "--password", password);
  engine.tool("user", "create", "--email", visitor, "--password", password);
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

async function signIn(email: string): Promise<void> {
  await submitSignIn(page, email, password);
}

describe("preview", () => {
  it("speaks of this computer", async () => {
    await page.goto(`${configuredOrigin}/`);
    await page
      .getByText(
        "Phase 1 · apprentissage. Ton compte est gardé sur ce poste ; tes stratégies restent sur ce poste.",
      )
      .waitFor();
  });

  it("lets the first account claim the computer", async () => {
    await signIn(owner);
    await page.getByRole("navigation", { name: "Modules" }).waitFor();
    const tooltip = await page.locator(".frame-account").getAttribute("title");
    expect(tooltip).toMatch(new RegExp(`^${owner} · Code par e-mail\\nVersion 0\\.1\\.20\\. `));
    await page.locator(".frame-account").click();
    await page.getByRole("menuitem", { name: "Se déconnecter" }).click();
    await page.getByRole("heading", { name: "Se connecter" }).waitFor();
  });

  it("shows another account that the computer is taken, and lets it sign out", async () => {
    await signIn(visitor);
    await page.getByRole("heading", { name: "Ce poste a déjà son compte" }).waitFor();
    await page
      .getByText(
        `Le compte ${owner} s'y est connecté le premier, et les données de ce poste sont les siennes. En phase 1, un poste n'a qu'un compte : connecte-toi avec celui-là, ou utilise un autre poste.`,
      )
      .waitFor();
    expect(await page.getByRole("navigation", { name: "Modules" }).count()).toBe(0);
    await screenshot(page, "account-other-account");
    await page.getByRole("button", { name: "Se déconnecter" }).click();
    await page.getByRole("heading", { name: "Se connecter" }).waitFor();
  });

  it("lets the owner back in after a reload", async () => {
    await signIn(owner);
    await page.getByRole("navigation", { name: "Modules" }).waitFor();
    await page.reload();
    await page.getByRole("navigation", { name: "Modules" }).waitFor();
  });
});
