import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openSeededLibrary, type Stage, TestEngine } from "./accountStage";
import { screenshot } from "./browser";

// A signed-in user replays a finished backtest to its end at the highest speed, then opens a
// trade and reads the model's explanation of it.

const engine = new TestEngine();
let stage: Stage;
let page: Page;
let errors: string[];

beforeAll(async () => {
  await engine.start();
  ({ stage, page, errors } = await openSeededLibrary(engine, "replay"));
});

afterAll(async () => {
  await stage?.close();
  engine.stop();
});

/** Frame intervals in the page over `ms`, as the browser paints them. */
async function frameTimes(p: Page, ms: number): Promise<number[]> {
  return p.evaluate(
    (duration) =>
      new Promise<number[]>((resolve) => {
        const times: number[] = [];
        let last = performance.now();
        const end = last + duration;
        requestAnimationFrame(function tick(now) {
          times.push(now - last);
          last = now;
          if (now < end) requestAnimationFrame(tick);
          else resolve(times);
        });
      }),
    ms,
  );
}

describe("a replay, end to end", () => {
  it("replays a finished backtest to its last candle", async () => {
    await page
      .getByRole("navigation", { name: "Modules" })
      .getByRole("button", { name: "Stratégies", exact: true })
      .click();
    await page.getByRole("heading", { name: "Stratégies · 4" }).waitFor();
    await page.mouse.move(1200, 700);
    await page
      .locator("[data-strategy-row]")
      .filter({ hasText: /^Rebond/ })
      .first()
      .focus();
    await page.keyboard.press("Enter");
    const form = page.getByRole("form", { name: "Nouveau backtest · v2" });
    await form.waitFor();
    await form.getByRole("button", { name: "6 mois" }).click();
    await form.getByRole("button", { name: "Lancer le backtest" }).click();
    await page
      .getByRole("heading", { name: /^Backtest · .* · une mesure du passé$/ })
      .waitFor({ timeout: 60_000 });

    await page.getByRole("button", { name: "Rejouer" }).first().click();
    const cover = page.getByRole("button", { name: /Lancer le replay/ });
    await cover.waitFor({ timeout: 30_000 });
    await page.locator(".replay-chart canvas").first().waitFor();
    const total = Number((await page.locator(".replay-counter").innerText()).split(" / ")[1]);
    expect(total).toBeGreaterThan(1000);
    await screenshot(page, "replay-ready", { fullPage: true });
    await page.getByRole("button", { name: "×1000" }).click();
    // Space with nothing focused plays, as the cover says.
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press(" ");
    expect(await page.getByRole("button", { name: "Pause (espace)" }).count()).toBe(1);
    // A step forward while playing does nothing.
    expect(await page.getByRole("button", { name: "Une bougie en avant (→)" }).isDisabled()).toBe(
      true,
    );
    const frames = await frameTimes(page, 2000);
    frames.sort((a, b) => a - b);
    const mean = frames.reduce((s, f) => s + f, 0) / frames.length;
    const p95 = frames[Math.floor(frames.length * 0.95)] ?? 0;
    console.log(
      `replay: ${frames.length} frames in 2 s at ×1000 over ${total} candles, mean ${mean.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms, ${(1000 / mean).toFixed(0)} frames/s`,
    );
    await screenshot(page, "replay-playing", { fullPage: true });

    await page.getByRole("button", { name: "Lecture (espace)" }).waitFor({ timeout: 60_000 });
    expect(await page.locator(".replay-counter").innerText()).toBe(`${total} / ${total}`);
    await page.getByText("Résultat complet").waitFor({ state: "attached" });
  });

  it("opens a trade and reads its explanation", async () => {
    const rows = page.locator("[data-trade-row]");
    if ((await rows.count()) === 0) {
      await page.getByText("Aucun trade sur cette période.").waitFor();
      return;
    }
    await rows.first().click();
    await page.getByRole("heading", { name: /^Trade n° \d+$/ }).waitFor();
    await page.getByText("Ce qui a déclenché l'entrée").waitFor();
    await page.getByRole("button", { name: "Expliquer ce trade" }).click();
    await page.getByText(/· à partir des seuls chiffres de ce trade$/).waitFor();
    expect(await page.locator(".replay-explain__answer").textContent()).toMatch(
      /Trade n° \d+ de « /,
    );
    await page.waitForTimeout(400);
    await screenshot(page, "replay-trade", { fullPage: true });
    await page.locator(".replay-chart").scrollIntoViewIfNeeded();
    await screenshot(page, "replay-chart");

    // Back to a trade's entry: the position is open at the cursor and its lines are drawn.
    await page.getByRole("button", { name: "Fermer le détail du trade" }).click();
    await page.getByRole("button", { name: "Trade précédent (P)" }).click();
    // The simulated market is the same on every run: this trade stays open three candles.
    for (let i = 0; i < 2; i++)
      await page.getByRole("button", { name: "Une bougie en avant (→)" }).click();
    await page.getByText(/^En position : [▲▼] (Achat|Vente) à /).waitFor({ state: "attached" });
    await page.locator(".replay-chart").scrollIntoViewIfNeeded();
    await screenshot(page, "replay-open-trade");
    expect(errors).toEqual([]);
  });
});
