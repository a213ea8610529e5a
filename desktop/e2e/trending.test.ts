import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openNewUser, type Stage, TestEngine } from "./accountStage";
import { screenshot } from "./browser";

// A signed-in user analyses the trending traders, sorts and filters them, opens a sheet, follows
// and names a trader; the worst edge is a filter that excludes every analysed trader. Then the
// user screens traders over their long run on two platforms and opens one.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];

beforeAll(async () => {
  // The long-run screen reads without the platforms' pace, so a whole screen takes seconds.
  process.env.TAVRO_LONGRUN_PACE_MS = "2";
  await engine.start();
  ({ stage, page, errors } = await openNewUser(engine, "trending"));
}, 120_000);

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

describe("the trending traders", () => {
  it("runs an analysis of the period's leaderboard", async () => {
    await page
      .getByRole("navigation", { name: "Modules" })
      .getByRole("button", { name: "Menu Copie" })
      .click();
    await page.getByRole("menuitem", { name: /^Traders en vogue/ }).click();
    await page.getByRole("heading", { name: "Traders en vogue", level: 1 }).waitFor();
    await page.getByText(/classement capturé le/).waitFor({ timeout: 60_000 });
    await page.getByRole("button", { name: "Lancer l'analyse" }).click();
    await page.getByText(/Analyse du .* : \d+ traders? analysés?\./).waitFor({ timeout: 60_000 });
    await page.getByText(/^\d+ traders? affichés? sur \d+ analysés/).waitFor();
    await screenshot(page, "trending-list", { fullPage: true });
    // The scroll's frame time over the windowed 5 000 rows, printed as a measure (not a limit).
    const frames = await page.getByTestId("trending-scroller").evaluate(
      (el) =>
        new Promise<number[]>((done) => {
          const times: number[] = [];
          let last = performance.now();
          const step = () => {
            const now = performance.now();
            times.push(now - last);
            last = now;
            el.scrollTop += 400;
            if (times.length < 120) requestAnimationFrame(step);
            else {
              el.scrollTop = 0;
              done(times.slice(1));
            }
          };
          requestAnimationFrame(step);
        }),
    );
    const sorted = [...frames].sort((a, b) => a - b);
    console.log(
      `trending scroll: ${frames.length} frames, p50 ${sorted[Math.floor(sorted.length / 2)]?.toFixed(1)} ms, p95 ${sorted[Math.floor(sorted.length * 0.95)]?.toFixed(1)} ms`,
    );
    expect(await page.locator("tr.trending__row").count()).toBeLessThan(80);
  }, 120_000);

  it("sorts by drawdown and filters every analysed trader out, then back", async () => {
    await page.getByLabel("Trier par").selectOption("drawdown");
    await page
      .getByText(/Trié par drawdown max, les plus profonds d'abord\./)
      .waitFor({ state: "attached" });
    await page.getByRole("button", { name: "Filtres" }).click();
    await page.getByLabel("Actifs tradés").fill("ZZZ");
    await page.getByText("Aucun des traders analysés ne passe tes filtres").waitFor();
    await page.getByRole("button", { name: "Revenir aux filtres par défaut" }).click();
    await page
      .getByText("Aucun des traders analysés ne passe tes filtres")
      .waitFor({ state: "detached" });
    const stored = await page.evaluate(() => localStorage.getItem("tavro.trending.v1"));
    expect(stored).toContain('"drawdown"');
    // The copy columns bring the capital and the copy limits above the table.
    await page.getByRole("button", { name: "Copie à mon capital" }).click();
    await page.locator(".trending__copy-limits").getByLabel("Capital").waitFor();
    await screenshot(page, "trending-copy");
    await page.getByRole("button", { name: "Performance et risque" }).click();
  });

  it("opens a sheet, follows and names the trader", async () => {
    await page.locator("button.trending__open").first().click();
    // Its name changes with the private name: the sheet is found by its place.
    const sheet = page.locator("section.trending-sheet");
    await sheet.getByRole("heading", { name: "Alertes" }).waitFor({ timeout: 30_000 });
    await sheet.getByRole("button", { name: "Suivre" }).click();
    await sheet.getByRole("button", { name: "Suivi" }).waitFor();
    await page.getByRole("region", { name: "Tes traders suivis" }).waitFor();
    await sheet.getByRole("button", { name: "Renommer" }).click();
    await sheet.getByLabel("Ton nom pour ce trader").fill("Mon éclaireur");
    await sheet.getByRole("button", { name: "Enregistrer" }).click();
    await page.getByRole("heading", { name: "Mon éclaireur" }).waitFor();
    await page.locator("button.trending__open", { hasText: "Mon éclaireur" }).waitFor();
    // Unfollowing from the sheet asks first.
    await sheet.getByRole("button", { name: "Suivi" }).click();
    await sheet.getByText(/^Ne plus suivre Mon éclaireur \?/).waitFor();
    await sheet.getByRole("button", { name: "Annuler" }).click();
    await screenshot(page, "trending-sheet", { fullPage: true });
    expect(errors).toEqual([]);
  }, 60_000);

  it("screens traders over their long run on two platforms and opens one", async () => {
    await page.getByRole("button", { name: "Dans la durée" }).click();
    await page
      .getByText(/classement capturé le .* actifs? et gagnants? depuis l'ouverture/)
      .waitFor();
    await page.getByRole("button", { name: "Passer le classement au crible" }).click();
    await page
      .getByText(/^Crible terminé : [\d\u202f ]+ comptes lus\./)
      .waitFor({ state: "attached", timeout: 90_000 });
    await page.getByText(/^[\d\u202f ]+ comptes? affichés? sur [\d\u202f ]+ lus?/).waitFor();
    await screenshot(page, "longrun-hyperliquid", { fullPage: true });

    await page.getByRole("button", { name: "OKX", exact: true }).click();
    await page.getByText(/sa liste de traders leaders sera lue au premier crible/).waitFor();
    await page.getByRole("button", { name: "Passer les traders d'OKX au crible" }).click();
    await page
      .getByText(/^Crible terminé : [\d\u202f ]+ traders lus\./)
      .waitFor({ state: "attached", timeout: 90_000 });
    const first = page.locator("table[aria-label='Traders dans la durée'] tbody button").first();
    const code = await first.getAttribute("data-address");
    await first.click();
    const sheet = page.locator("section.trending-sheet");
    await sheet.getByText(/Fiche · OKX · dans la durée/).waitFor();
    await sheet.getByText(/PnL quotidien lu le/).waitFor({ timeout: 30_000 });
    await sheet.getByRole("img", { name: /Courbe du PnL cumulé/ }).waitFor();
    expect(await sheet.textContent()).toContain(code ?? "missing");
    await screenshot(page, "longrun-okx-sheet", { fullPage: true });
    expect(errors).toEqual([]);
  }, 240_000);
});
