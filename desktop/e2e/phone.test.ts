import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { appOrigin, openStage, type Stage, TestEngine, uniqueEmail } from "./accountStage";
import { collectConsoleErrors, screenshot } from "./browser";
import { backGesture, installPhoneTestHost } from "./phoneTestHost";

// The interface inside the phone application, on a phone's screen with touch: the test host
// stands in for the application around the page.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];
// The provider page signs in an account that already has a library, to see it at phone width.
const email = uniqueEmail("phone");

beforeAll(async () => {
  await engine.start();
  stage = await openStage(engine, {
    viewport: { width: 390, height: 844 },
    hasTouch: true,
    isMobile: true,
  });
  await installPhoneTestHost(stage.context, "ios");
  page = await stage.context.newPage();
  errors = collectConsoleErrors(page);
  const userId = engine.tool(
    "user",
    "create",
    "--email",
    email,
    "--password",
    "Soleil-levant-2026!",
  );
  engine.tool("seed", "strategies", "--user", userId);
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

const tabBar = () => page.getByRole("navigation", { name: "Modules" });
const tab = (name: string) => tabBar().getByRole("button", { name, exact: true });
const shownPane = () =>
  page
    .locator("section.phone-pane:not([hidden]), section.phone-plus")
    .evaluateAll((panes) => panes.map((pane) => pane.getAttribute("aria-label") ?? "Plus"));

/**
 * What reaches past the screen's right edge: the page's own overflow, and the innermost shown
 * elements whose box or text sticks out of it (what a strip scrolls or clips on its own is the
 * strip's business).
 */
function overflow(): Promise<string[]> {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth + 1;
    const found: string[] = [];
    const root = document.documentElement;
    if (root.scrollWidth > width) found.push(`page ${root.scrollWidth - width} px`);
    const content = document.querySelector(".phone-content");
    const clips = (element: Element) => getComputedStyle(element).overflowX !== "visible";
    // The page's own clip stops the shift, not the overflow: only what lies inside it counts.
    const heldWithin = (element: Element) => {
      const pane = element.closest(".phone-pane, .phone-plus");
      for (let up = element.parentElement; up && up !== pane; up = up.parentElement) {
        if (clips(up)) return true;
      }
      return false;
    };
    const reach = (element: HTMLElement) => {
      const box = element.getBoundingClientRect();
      // A visible overflow still counts in scrollWidth: text too long for its box shows there.
      return clips(element) ? box.right : Math.max(box.right, box.left + element.scrollWidth);
    };
    const past = [
      ...(content?.querySelectorAll<HTMLElement>(".phone-pane *, .phone-plus *") ?? []),
    ].filter(
      (element) => element.offsetWidth > 0 && !heldWithin(element) && reach(element) > width,
    );
    for (const element of past) {
      if (past.some((other) => other !== element && element.contains(other))) continue;
      let name = `${element.tagName.toLowerCase()}.${element.className}`;
      // Its ancestors' classes, to find the module it belongs to.
      for (let up = element.parentElement; up && up !== content; up = up.parentElement)
        name += ` < ${up.className}`;
      found.push(`${name} ${Math.round(reach(element) - width)} px`);
    }
    return found;
  });
}

describe("the phone frame", () => {
  it("signs in with Google through the host's in-app browser", async () => {
    await page.goto(`${appOrigin}/`);
    const google = page.getByRole("button", { name: "Continuer avec Google" });
    await google.waitFor();
    await screenshot(page, "phone-sign-in");
    const popup = stage.context.waitForEvent("page");
    await google.tap();
    const provider = await popup;
    const opened = await page.evaluate(() => window.phoneTestHost.opened);
    expect(opened).toHaveLength(1);
    const [address, toolbar] = opened[0] ?? ["", ""];
    expect(new URL(address).searchParams.get("redirect_to")).toBe("tavro://auth/callback");
    expect(toolbar).toBe("#120d0a");

    await provider.getByLabel("Adresse e-mail").fill(email);
    await provider.getByRole("button", { name: "Autoriser Tavro" }).click();
    await provider.getByText("Retour vers Tavro").waitFor();
    expect(stage.callback).toMatch(/^tavro:\/\/auth\/callback\?code=/u);
    // The system hands the return address to the application, which completes the sign-in.
    await page.evaluate(
      (callback) => window.phoneTestHost.handAddress(callback),
      stage.callback ?? "",
    );
    await tabBar().waitFor();
    // On iOS the frame closes the in-app browser itself.
    expect(await page.evaluate(() => window.phoneTestHost.closedByFrame)).toBe(1);
    expect(await page.evaluate(() => document.documentElement.dataset.tavroShell)).toBe("mobile");
  });

  it("shows the tabs in their order, with Analyse's pages as segments", async () => {
    expect(await tabBar().getByRole("button").allInnerTexts()).toEqual([
      "Stratégies",
      "Analyse",
      "Apprentissage",
      "Copie",
      "Plus",
    ]);
    expect(await tab("Analyse").getAttribute("aria-current")).toBe("page");
    await expect.poll(shownPane).toEqual(["Analyse du jour"]);
    await screenshot(page, "phone-today");
    const segments = page.getByRole("group", { name: "Pages de l'onglet Analyse" });
    await segments.getByRole("button", { name: "Routines" }).tap();
    await expect.poll(shownPane).toEqual(["Routines"]);
    await tab("Apprentissage").tap();
    await expect.poll(shownPane).toEqual(["Apprentissage"]);
    await tab("Analyse").tap();
    await expect.poll(shownPane).toEqual(["Routines"]);
    expect(
      await segments.getByRole("button", { name: "Routines" }).getAttribute("aria-pressed"),
    ).toBe("true");
  });

  it("walks back through the page history with the back gesture, from a module of Plus", async () => {
    await tab("Plus").tap();
    await page.getByRole("heading", { level: 1, name: "Plus" }).waitFor();
    expect(await tab("Plus").getAttribute("aria-current")).toBe("page");
    await screenshot(page, "phone-plus");
    await page.getByRole("button", { name: "Journal", exact: true }).tap();
    await expect.poll(shownPane).toEqual(["Journal"]);
    // A page of no tab: the way back to Plus, and its label as title.
    await page.locator(".phone-bar").getByRole("heading", { name: "Journal" }).waitFor();
    await page.locator(".phone-bar").getByRole("button", { name: "Plus" }).waitFor();
    await backGesture(page);
    await expect.poll(shownPane).toEqual(["Plus"]);
    await backGesture(page);
    await expect.poll(shownPane).toEqual(["Routines"]);
    await page.evaluate(() => window.history.forward());
    await expect.poll(shownPane).toEqual(["Plus"]);
  });

  it("shows a dialog as a bottom sheet that the back gesture closes", async () => {
    await page.getByRole("button", { name: /Sans compte|@exemple\.fr/u }).tap();
    await expect.poll(shownPane).toEqual(["Mon compte"]);
    await page.getByRole("button", { name: "Changer la photo de profil" }).tap();
    const sheet = page.getByRole("dialog", { name: "Photo de profil" });
    await sheet.waitFor();
    expect(await sheet.getAttribute("class")).toContain("kit-sheet--large");
    await sheet.getByRole("button", { name: "Réduire la feuille" }).tap();
    await expect.poll(() => sheet.getAttribute("class")).toContain("kit-sheet--medium");
    await screenshot(page, "phone-sheet");
    await backGesture(page);
    await sheet.waitFor({ state: "detached" });
    // The sheet's entry is gone: the page is still the account, one more back returns to Plus.
    await expect.poll(shownPane).toEqual(["Mon compte"]);
    await backGesture(page);
    await expect.poll(shownPane).toEqual(["Plus"]);
  });

  it("opens every module without a horizontal scroll", async () => {
    const tour: readonly (readonly [string, string])[] = [
      ["tab", "Stratégies"],
      ["segment-tab", "Analyse"],
      ["segment", "Analyse du jour"],
      ["segment", "Routines"],
      ["tab", "Apprentissage"],
      ["tab", "Copie"],
      ["plus", "Rododizud Azaze"],
      ["plus", "Journal"],
      ["plus", "Traders en vogue"],
      ["plus", "Connecteurs"],
      ["plus", "Paramètres"],
      ["plus", "Mon compte"],
    ];
    const wide: string[] = [];
    for (const [way, label] of tour) {
      if (way === "tab" || way === "segment-tab") await tab(label).tap();
      else if (way === "segment")
        await page
          .getByRole("group", { name: "Pages de l'onglet Analyse" })
          .getByRole("button", { name: label })
          .tap();
      else {
        await tab("Plus").tap();
        const cell =
          label === "Mon compte"
            ? page.locator(".phone-plus__cell--profile")
            : page.locator(".phone-plus").getByRole("button", { name: label, exact: true });
        await cell.tap();
      }
      // The Analyse tab comes back to its last page, Routines.
      const shown = way === "segment-tab" ? "Routines" : label;
      await expect.poll(shownPane).toEqual([shown]);
      await page.waitForTimeout(600);
      await screenshot(page, `phone-module-${shown.replaceAll(" ", "-").toLowerCase()}`);
      for (const past of await overflow()) wide.push(`${shown}: ${past}`);
    }
    // A strategy's own page, its tabs and its rules, at the same width.
    await tab("Stratégies").tap();
    await page
      .locator("[data-strategy-row]")
      .filter({ hasText: /^Rebond/u })
      .first()
      .tap();
    await page.getByRole("tab", { name: "Règles" }).tap();
    await page.waitForTimeout(600);
    await screenshot(page, "phone-strategy-rules");
    for (const past of await overflow()) wide.push(`Stratégie, règles: ${past}`);
    await page.getByRole("tab", { name: "Backtests" }).tap();
    await page.waitForTimeout(600);
    await screenshot(page, "phone-strategy-backtests");
    for (const past of await overflow()) wide.push(`Stratégie, backtests: ${past}`);
    expect(wide).toEqual([]);
    expect(errors).toEqual([]);
  });

  it("sorts, analyses and reads the trending lists through their chips and sheets", async () => {
    await tab("Plus").tap();
    await page
      .locator(".phone-plus")
      .getByRole("button", { name: "Traders en vogue", exact: true })
      .tap();
    await page.getByRole("button", { name: /^Trier : Progression/ }).waitFor({ timeout: 60_000 });
    await page.getByRole("button", { name: "Actions de l'analyse" }).tap();
    await page.getByRole("button", { name: "Lancer l'analyse" }).tap({ timeout: 60_000 });
    await backGesture(page);
    await page
      .getByText(/^\d+ traders? affichés? sur [1-9]\d* analysés/)
      .waitFor({ timeout: 60_000 });
    // The sort sheet: choosing a key of the trader's group keeps the performance facts.
    await page.getByRole("button", { name: /^Trier : / }).tap();
    await page.getByRole("radio", { name: "Drawdown max" }).check();
    await backGesture(page);
    await page
      .getByRole("button", { name: /^Trier : Drawdown max, les plus profonds d'abord$/ })
      .waitFor();
    const cell = page.locator(".trending-cell").first();
    await expect
      .poll(() => cell.locator(".trending-cell__main small").first().textContent())
      .toBe("Drawdown max");
    expect(await cell.locator(".trending-cell__facts > span").count()).toBe(2);
    await page.locator(".kit-sheet").waitFor({ state: "detached" });
    await screenshot(page, "phone-trending-cells");
    await page.getByRole("button", { name: "Détails de la liste" }).tap();
    for (const title of ["La capture", "L'analyse", "Les sources", "Les trois listes"])
      await page.getByRole("heading", { name: title, exact: true }).waitFor();
    await screenshot(page, "phone-trending-details");
    await backGesture(page);
    // The long-run list's source is a chip that opens its own sheet.
    await page.getByRole("button", { name: "Dans la durée" }).tap();
    await page.getByRole("button", { name: "Source : Hyperliquid" }).tap();
    await page.getByRole("radio", { name: "OKX" }).tap();
    await page.getByRole("button", { name: "Source : OKX" }).waitFor();
    await page.getByRole("button", { name: "Actions du crible" }).waitFor();
    await page.locator(".kit-sheet").waitFor({ state: "detached" });
    await screenshot(page, "phone-longrun-okx");
    expect(await overflow()).toEqual([]);
    expect(errors).toEqual([]);
  }, 120_000);
});
