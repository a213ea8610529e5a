import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  appOrigin,
  openStage,
  type Stage,
  submitSignIn,
  TestEngine,
  uniqueEmail,
} from "./accountStage";
import { screenshot } from "./browser";

const engine = new TestEngine();
let stage: Stage;
let page: Page;

beforeAll(async () => {
  await engine.start();
  stage = await openStage(engine);
  page = await stage.context.newPage();
  const email = uniqueEmail("frame");
  engine.tool("user", "create", "--email", email, "--password", "Soleil-levant-2026!");
  await page.goto(`${appOrigin}/`);
  await screenshot(page, "account-sign-in");
  await submitSignIn(page, email, "Soleil-levant-2026!");
  await page.getByRole("navigation", { name: "Modules" }).waitFor();
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

const heading = (name: string) => page.getByRole("heading", { level: 1, name, exact: true });
// Today's own heading greets the user, so its pane is found by the module's label.
const todayPane = () => page.locator("section[aria-label='Analyse du jour']:not([hidden])");
const focusedText = () => page.evaluate(() => document.activeElement?.textContent ?? "");

describe("frame", () => {
  it("opens on today with the modules in their groups", async () => {
    await todayPane().waitFor();
    const groups = await page
      .getByRole("navigation", { name: "Modules" })
      .locator(".frame-nav__button")
      .allInnerTexts();
    expect(groups).toEqual(["Stratégies", "Analyse", "Apprentissage", "Copie", "Connecteurs"]);
    expect(
      await page.getByRole("button", { name: "Analyse", exact: true }).getAttribute("aria-current"),
    ).toBe("page");
    await page.getByText("Version 0.1.20", { exact: true }).waitFor();
    await screenshot(page, "frame-today");
  });

  it("walks a group's menu by keyboard", async () => {
    await page.getByRole("button", { name: "Menu Stratégies" }).focus();
    await page.keyboard.press("Enter");
    const menu = page.getByRole("menu", { name: "Tes stratégies" });
    await menu.waitFor();
    expect(await focusedText()).toContain("Mes stratégies");
    await page.keyboard.press("ArrowDown");
    expect(await focusedText()).toContain("Rododizud Azaze");
    await page.keyboard.press("End");
    expect(await focusedText()).toContain("Journal");
    await page.keyboard.press("ArrowDown");
    expect(await focusedText()).toContain("Mes stratégies");
    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe(
      "Menu Stratégies",
    );

    await page.keyboard.press("ArrowDown");
    await menu.waitFor();
    await page.keyboard.press("ArrowUp");
    expect(await focusedText()).toContain("Journal");
    await screenshot(page, "frame-menu");
    await page.keyboard.press("Enter");
    await menu.waitFor({ state: "detached" });
    await heading("Journal").waitFor();
    expect(
      await page
        .getByRole("button", { name: "Stratégies", exact: true })
        .getAttribute("aria-current"),
    ).toBe("page");
  });

  it("opens a group's menu on hover and closes it when the pointer leaves", async () => {
    await page.getByRole("button", { name: "Copie", exact: true }).hover();
    const menu = page.getByRole("menu", { name: "Copier un trader" });
    await menu.waitFor();
    expect(await menu.getByRole("menuitem").allInnerTexts()).toEqual([
      expect.stringContaining("Copie"),
      expect.stringContaining("Traders en vogue"),
    ]);
    await page.mouse.move(640, 700);
    await menu.waitFor({ state: "detached" });
  });

  it("keeps a kept-alive page mounted and rebuilds the others", async () => {
    await page
      .locator("section[aria-label='Journal']")
      .evaluate((pane) => pane.setAttribute("data-probe", "kept"));
    await page.getByRole("button", { name: "Analyse", exact: true }).click();
    await page
      .locator("section[aria-label='Analyse du jour']")
      .evaluate((pane) => pane.setAttribute("data-probe", "fresh"));
    await page.getByRole("button", { name: "Copie", exact: true }).click();
    await heading("Copie").waitFor();
    expect(await page.locator("section[aria-label='Journal'][data-probe='kept']").count()).toBe(1);
    expect(await page.locator("section[aria-label='Analyse du jour']").count()).toBe(0);
    await page.getByRole("button", { name: "Stratégies", exact: true }).click();
    await page.getByRole("button", { name: "Menu Stratégies" }).click();
    await page.getByRole("menuitem", { name: /^Journal/ }).click();
    expect(await page.locator("section[aria-label='Journal'][data-probe='kept']").isVisible()).toBe(
      true,
    );
  });

  it("loads the course on its first visit", async () => {
    await page.getByRole("button", { name: "Apprentissage", exact: true }).click();
    await heading("Apprentissage").waitFor();
    await page
      .locator("section[aria-label='Apprentissage']")
      .getByRole("heading", { name: "Ravodo du Roruv Oravov" })
      .waitFor();
  });

  it("opens the settings with Ctrl+comma, and the gear marks them", async () => {
    await page.keyboard.press("Control+Comma");
    await heading("Paramètres").waitFor();
    expect(
      await page
        .getByRole("button", { name: "Paramètres", exact: true })
        .getAttribute("aria-current"),
    ).toBe("page");
  });

  it("brings the brand button to the page the preferences open on", async () => {
    await page.evaluate(() =>
      localStorage.setItem("tavro-preferences", JSON.stringify({ openOn: "connectors" })),
    );
    await page.reload();
    await heading("Connecteurs").waitFor();
    await page.getByRole("button", { name: "Analyse", exact: true }).click();
    await todayPane().waitFor();
    await page.getByRole("button", { name: "Tavro, page d'ouverture" }).click();
    await heading("Connecteurs").waitFor();
  });

  it("offers the account pages and the sign-out from the account menu", async () => {
    await page.locator(".frame-account").focus();
    await page.keyboard.press("ArrowDown");
    const menu = page.getByRole("menu", { name: "Compte" });
    await menu.waitFor();
    const items = await menu.getByRole("menuitem").allInnerTexts();
    expect(items.map((item) => item.replace(/\s+/g, " ").trim())).toEqual([
      "Mon compte",
      "Paramètres Ctrl ,",
      "Se déconnecter",
    ]);
    await screenshot(page, "frame-account-menu");
    await page.keyboard.press("Enter");
    await heading("Mon compte").waitFor();
  });
});
