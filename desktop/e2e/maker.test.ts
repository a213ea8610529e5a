import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openSignedIn, type Stage, TestEngine, uniqueEmail } from "./accountStage";
import { screenshot } from "./browser";

// A new user makes a strategy with the agent: a template written into the first message, the
// questions answered with the keys, a validation, and version 1 in Strategies.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];
const password = "Soleil-levant-2026!";

beforeAll(async () => {
  await engine.start();
  const email = uniqueEmail("maker");
  engine.tool("user", "create", "--email", email, "--password", password);
  ({ stage, page, errors } = await openSignedIn(engine, email, password));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

const questions = () => page.getByRole("group", { name: "Questions de l'agent" });

/** Answers every pending question with its first option, by the keys, then sends the recap. */
async function answerByKeys(): Promise<void> {
  const block = questions();
  await block.waitFor();
  const title = block.locator(".maker-questions__title");
  const count = Number(/sur (\d+)/u.exec(await title.innerText())?.[1] ?? "1");
  await block.focus();
  for (let index = 0; index < count; index += 1) {
    await page.keyboard.press("1");
    await page.keyboard.press("Enter");
  }
  await block.getByText(/^Récapitulatif · /u).waitFor();
  await block.getByRole("button", { name: "Envoyer mes réponses" }).click();
}

describe("the strategy maker", () => {
  it("writes a template into the first message and names the strategy after it", async () => {
    await page.getByRole("button", { name: "Menu Stratégies" }).click();
    await page.getByRole("menuitem", { name: /Rododizud Azaze/u }).click();
    await page.getByRole("heading", { name: "Fais ta stratégie." }).waitFor();
    const template = page.locator(".maker-template").first();
    await template.waitFor();
    const name = await template.locator(".maker-template__name").innerText();
    await page.getByLabel("Ta stratégie, pour l'agent").fill("Mon stop : 2 % sous l'entrée.");
    await template.click();
    await template.click();
    const text = await page.getByLabel("Ta stratégie, pour l'agent").inputValue();
    expect(text.match(/Je pars du modèle/gu)).toHaveLength(1);
    expect(text.endsWith("\n\nMon stop : 2 % sous l'entrée.")).toBe(true);
    expect(await page.getByLabel("Nom de ta stratégie").inputValue()).toBe(name);
    await screenshot(page, "maker-home", { fullPage: true });
    await page.getByLabel("Ta stratégie, pour l'agent").press("Enter");
    await page.getByRole("log", { name: "Discussion avec l'agent" }).waitFor();
    await page.waitForTimeout(3000);
    await screenshot(page, "maker-workshop");
  });

  it("reaches a ready sheet from the template and the trader's words", async () => {
    await page.locator(".maker-message.is-agent").first().waitFor();
    const readyLine = page.getByText("Prête : chaque élément de ta stratégie a sa place");
    for (let round = 0; round < 6; round += 1) {
      await page.locator(".kit-thinking").waitFor({ state: "detached", timeout: 20_000 });
      await page.waitForTimeout(300);
      if (round === 0) await screenshot(page, "maker-questions");
      if ((await readyLine.count()) > 0) break;
      if ((await questions().count()) > 0) {
        await answerByKeys();
      } else {
        await page
          .getByLabel("Ton message à l'agent")
          .fill("Stop à 2 % sous l'entrée, 1 % du capital.");
        await page.getByLabel("Ton message à l'agent").press("Enter");
      }
      await page.waitForTimeout(500);
    }
    await readyLine.waitFor();
    const validate = page.getByRole("button", { name: "Valider la version 1" });
    expect(await validate.getAttribute("aria-disabled")).toBe("false");
    // In view at the foot of the sheet, with the sheet not scrolled.
    const sheet = page.getByRole("complementary", { name: "Fiche de la stratégie" });
    const [button, frame] = await Promise.all([validate.boundingBox(), sheet.boundingBox()]);
    expect(await sheet.evaluate((element) => element.scrollTop)).toBe(0);
    expect(button && frame && button.y >= frame.y).toBe(true);
    expect(button && frame && button.y + button.height <= frame.y + frame.height).toBe(true);
    await screenshot(page, "maker-ready");
  });

  it("validates version 1 and shows it in Strategies", async () => {
    await page.getByLabel("Note de version").fill("Première version");
    await page.getByRole("button", { name: "Valider la version 1" }).click();
    await page.getByText("Version 1 validée.", { exact: true }).waitFor();
    await screenshot(page, "maker-validated");
    await page.getByRole("button", { name: "Voir dans Stratégies" }).click();
    // The note is in the versions list, under the rules.
    const strategies = page.locator("section[aria-label='Stratégies']");
    await strategies.getByRole("tab", { name: "Règles" }).click();
    await strategies.locator(".strategy-versions__note").getByText("Première version").waitFor();
    expect(errors).toEqual([]);
  });
});

describe("the agent's questions", () => {
  it("are answered with the keys from a short description", async () => {
    await page.getByRole("button", { name: "Menu Stratégies" }).click();
    await page.getByRole("menuitem", { name: /Rododizud Azaze/u }).click();
    await page
      .getByRole("button", { name: /Rebond RSI en tendance/u })
      .first()
      .click();
    await page.getByRole("dialog", { name: "Changer de stratégie" }).waitFor();
    await page.getByRole("button", { name: "Nouvelle stratégie" }).click();
    await page.getByLabel("Nom de ta stratégie").fill("Idée RSI");
    await page
      .getByLabel("Ta stratégie, pour l'agent")
      .fill("J'achète quand le RSI 14 passe sous 30.");
    await page.getByLabel("Ta stratégie, pour l'agent").press("Enter");
    await questions().waitFor();
    await page.locator(".kit-thinking").waitFor({ state: "detached" });
    await page.waitForTimeout(1500);
    await screenshot(page, "maker-stepper");
    await answerByKeys();
    await page.locator(".maker-message.is-user").nth(1).waitFor();
    const answered = await page.locator(".maker-message.is-user").nth(1).innerText();
    expect(answered).toContain("tes réponses");
    await page.locator(".kit-thinking").waitFor({ state: "detached" });
    await screenshot(page, "maker-answered");
    expect(errors).toEqual([]);
  });
});

describe("files in the workshop", () => {
  it("uploads a pasted picture under a capture name and opens it in the drawer", async () => {
    const field = page.getByLabel("Ton message à l'agent");
    await field.focus();
    await field.evaluate((area) => {
      const pixel = Uint8Array.from(
        atob(
          "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=",
        ),
        (c) => c.charCodeAt(0),
      );
      const data = new DataTransfer();
      data.items.add(new File([pixel], "image.png", { type: "image/png" }));
      area.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true }));
    });
    const chip = page
      .locator(".maker-dock .maker-chip")
      .filter({ hasText: /^capture-\d{8}-\d{6}\.png/u });
    await chip.waitFor();
    await field.fill("Ma capture du graphique.");
    await field.press("Enter");
    const sent = page
      .locator(".maker-message.is-user")
      .last()
      .getByRole("button", { name: /capture-/u });
    await sent.waitFor();
    await sent.click();
    const drawer = page.getByRole("dialog", { name: "Fichiers de la stratégie" });
    await drawer.waitFor();
    await screenshot(page, "maker-drawer");
    await page.keyboard.press("Escape");
    await drawer.waitFor({ state: "detached" });
  });
});

describe("a narrow window", () => {
  it("lays the sheet over the conversation, folded by Escape", async () => {
    await page.setViewportSize({ width: 1100, height: 760 });
    const sheet = page.getByRole("complementary", { name: "Fiche de la stratégie" });
    await sheet.waitFor();
    await screenshot(page, "maker-narrow-sheet");
    await sheet.getByRole("button").first().focus();
    await page.keyboard.press("Escape");
    await sheet.waitFor({ state: "detached" });
    const toggle = page.getByRole("button", { name: "Fiche" });
    expect(await toggle.getAttribute("aria-pressed")).toBe("false");
    expect(await page.evaluate(() => document.activeElement?.textContent?.trim())).toBe("Fiche");
    await screenshot(page, "maker-narrow");
  });
});
