import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openSignedIn, type Stage, TestEngine, uniqueEmail } from "./accountStage";
import { appOrigin, screenshot } from "./browser";

// Every module in turn, as a new user clicks through them: one pane on screen at a time, and no
// console error on any screen, the maker's workshop included.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];

beforeAll(async () => {
  await engine.start();
  // Seeded twice: a library of ten, long enough for its search field.
  const email = uniqueEmail("tour");
  const password = "Soleil-levant-2026!";
  const userId = engine.tool("user", "create", "--email", email, "--password", password);
  engine.tool("seed", "strategies", "--user", userId);
  engine.tool("seed", "strategies", "--user", userId);
  ({ stage, page, errors } = await openSignedIn(engine, email, password));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

/** [group in the navigation, menu item (none for a one-module group), the pane's label]. */
const tour: readonly (readonly [string, string | null, string])[] = [
  ["Analyse", "Analyse du jour", "Analyse du jour"],
  ["Stratégies", "Mes stratégies", "Stratégies"],
  ["Stratégies", "Rododizud Azaze", "Rododizud Azaze"],
  ["Apprentissage", null, "Apprentissage"],
  ["Copie", "Copie", "Copie"],
  ["Copie", "Traders en vogue", "Traders en vogue"],
  ["Analyse", "Routines", "Routines"],
  ["Stratégies", "Journal", "Journal"],
  ["Connecteurs", null, "Connecteurs"],
  ["Stratégies", "Mes stratégies", "Stratégies"],
];

const nav = () => page.getByRole("navigation", { name: "Modules" });

async function open(group: string, item: string | null): Promise<void> {
  if (item === null) {
    await nav().getByRole("button", { name: group, exact: true }).click();
    return;
  }
  await nav()
    .getByRole("button", { name: `Menu ${group}` })
    .click();
  await page.getByRole("menuitem", { name: new RegExp(`^${item}`) }).click();
  await page.getByRole("menu").waitFor({ state: "detached" });
}

/** The labels of the panes a user can see: computed styles, as the `hidden` rule must win. */
function shownPanes(): Promise<string[]> {
  return page
    .locator("section.frame-pane")
    .evaluateAll((panes) =>
      panes
        .filter((pane) => getComputedStyle(pane).display !== "none")
        .map((pane) => pane.getAttribute("aria-label") ?? ""),
    );
}

async function expectOnly(label: string): Promise<void> {
  await expect.poll(shownPanes).toEqual([label]);
  const pane = page.locator(`section.frame-pane[aria-label="${label}"]`);
  expect(await pane.evaluate((element) => element.getBoundingClientRect().top)).toBeLessThan(200);
}

describe("the first frame", () => {
  it("is the page's colour before any script or style arrives", async () => {
    const bare = await stage.context.newPage();
    await bare.route(/\.(js|css)$/u, (route) => route.abort());
    await bare.goto(`${appOrigin}/`);
    const colours = await bare.evaluate(() => [
      getComputedStyle(document.documentElement).backgroundColor,
      getComputedStyle(document.documentElement).colorScheme,
    ]);
    expect(colours).toEqual(["rgb(18, 13, 10)", "dark"]);
    await bare.close();
  });
});

describe("the module tour", () => {
  it("shows one pane at a time on every module, with no console error", async () => {
    for (const [group, item, label] of tour) {
      await open(group, item);
      await expectOnly(label);
    }
    for (const [item, label] of [
      [/^Paramètres/, "Paramètres"],
      ["Mon compte", "Mon compte"],
    ] as const) {
      await page.locator(".frame-account").click();
      await page.getByRole("menuitem", { name: item }).click();
      await expectOnly(label);
    }

    // The library's heading keeps one line beside its search field and its filter.
    await open("Stratégies", "Mes stratégies");
    await page.getByRole("heading", { name: "En construction · 2" }).waitFor();
    const search = page.getByRole("searchbox", { name: "Rechercher une stratégie" });
    await search.waitFor();
    const heading = page.locator("section[aria-label='Stratégies'] .frame-page-bar");
    const [bar, title, field] = await Promise.all([
      heading.boundingBox(),
      heading.getByRole("heading", { level: 1 }).boundingBox(),
      search.boundingBox(),
    ]);
    expect(bar && title && bar.height < title.height * 2.2).toBe(true);
    expect(bar && field && field.y >= bar.y + bar.height).toBe(true);
    await screenshot(page, "tour-library");

    // A strategy under construction opens the maker's workshop on it.
    await page
      .locator("[data-strategy-row]")
      .filter({ hasText: "Idée du dimanche" })
      .first()
      .click();
    await expectOnly("Rododizud Azaze");
    await page.getByRole("log", { name: "Discussion avec l'agent" }).waitFor();
    await screenshot(page, "tour-workshop");
    expect(errors).toEqual([]);
  });
});
