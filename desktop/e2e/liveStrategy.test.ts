import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openSignedIn, type Stage, TestEngine, uniqueEmail } from "./accountStage";
import { screenshot } from "./browser";

// A signed-in user runs a validated strategy live on a fictitious account, sees its first close
// decided, then stops it. The engine's clock runs ten times faster, so a one-minute candle closes
// within seconds of the launch.

const engine = new TestEngine(["--clock-speed", "10"]);
let stage: Stage;
let page: Page;
let errors: string[];

beforeAll(async () => {
  await engine.start();
  const email = uniqueEmail("live");
  const password = "Soleil-levant-2026!";
  const userId = engine.tool("user", "create", "--email", email, "--password", password);
  engine.tool("seed", "strategies", "--user", userId, "--timeframe", "1m");
  ({ stage, page, errors } = await openSignedIn(engine, email, password));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

describe("a live run, end to end", () => {
  it("launches a locked systematic version live and sees its first close", async () => {
    await page
      .getByRole("navigation", { name: "Modules" })
      .getByRole("button", { name: "Stratégies", exact: true })
      .click();
    await page.getByRole("heading", { name: "En direct · 0 sur 5" }).waitFor();
    await page.mouse.move(1200, 700);
    await page
      .locator("[data-strategy-row]")
      .filter({ hasText: /^Rebond/ })
      .first()
      .focus();
    await page.keyboard.press("Enter");
    await page.getByRole("tab", { name: "En direct" }).click();

    const form = page.getByRole("region", { name: "Lancer en direct" });
    await form.waitFor();
    // An amount below the floor is refused, a French one is read.
    const amount = form.getByLabel("Autre montant, en dollars");
    await amount.fill("9");
    await form.getByText("De 10 $ à 1 000 000 $.").waitFor();
    expect(await form.getByRole("button", { name: "Lancer en direct" }).isDisabled()).toBe(true);
    await amount.fill("2 500 $");
    await amount.blur();
    expect(await amount.inputValue()).toBe("2\u202f500");
    await form.getByText(/^Première décision à la clôture /).waitFor();
    await screenshot(page, "live-launch", { fullPage: true });
    await form.getByRole("button", { name: "Lancer en direct" }).click();

    const card = page.getByRole("article", { name: "Direct v2" });
    await card.waitFor();
    await card.getByText(/compte fictif de 2\u202f500\u00a0\$/).waitFor();
    await card.getByText(/^Dernière à \d\d:\d\d : /).waitFor({ timeout: 30_000 });
    await screenshot(page, "live-run", { fullPage: true });

    // The library's live zone lists it and opens it again on its live tab.
    await page.getByRole("button", { name: "Toutes les stratégies" }).click();
    await page.getByRole("heading", { name: "En direct · 1 sur 5" }).waitFor();
    await page.getByText("à plat · attend un signal").waitFor();
    await screenshot(page, "live-zone", { fullPage: true });
    await page
      .getByRole("region", { name: "En direct" })
      .getByRole("button", { name: /^Rebond RSI en tendance/ })
      .click();
    await page.getByRole("article", { name: "Direct v2" }).waitFor();
  });

  it("stops the run, which moves to the past runs", async () => {
    const card = page.getByRole("article", { name: "Direct v2" });
    await card.getByRole("button", { name: "Arrêter le direct" }).click();
    await card.getByText(/^Arrêter (le direct|et fermer la position) \?$/).waitFor();
    await card.getByRole("button", { name: "Arrêter", exact: true }).click();
    await page.getByRole("heading", { name: "Directs passés" }).waitFor();
    await page
      .getByRole("article", { name: "Direct v2" })
      .getByText(/^Arrêté$/)
      .waitFor();
    // A poll that crosses the stop never brings the run back: the form is offered again.
    await page.waitForTimeout(5500);
    await page.getByRole("region", { name: "Lancer en direct" }).waitFor();
    expect(await page.locator(".live-card__strip strong", { hasText: "En direct" }).count()).toBe(
      0,
    );
    await screenshot(page, "live-stopped", { fullPage: true });
    expect(errors).toEqual([]);
  });
});
