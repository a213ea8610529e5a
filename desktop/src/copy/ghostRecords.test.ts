import { describe, expect, it } from "vitest";
import { resultJson, runJson } from "./ghostFixtures";
import { readMarketChart, readResult, readRun } from "./ghostRecords";

const refused = (read: () => unknown, detail: string) =>
  expect(read).toThrow(`Réponse inattendue du moteur : ${detail}.`);

describe("the ghost records", () => {
  it("decode a run answered bare or as the member run alike", () => {
    expect(readRun({ run: runJson() })).toEqual(readRun(runJson()));
  });

  it("refuse a done run without its result", () => {
    refused(() => readRun(runJson({ result: null })), "résultat du backtest fantôme manquant");
    expect(
      readRun(runJson({ state: "running", phase: "Bougies", result: null })).result,
    ).toBeNull();
  });

  it("refuse unknown states, periods, sizings and sides", () => {
    refused(() => readRun(runJson({ state: "paused" })), "état du backtest fantôme inconnu");
    refused(
      () => readRun(runJson({ settings: { ...(runJson().settings as object), periodDays: 60 } })),
      "période inconnu",
    );
    refused(
      () => readRun(runJson({ settings: { ...(runJson().settings as object), sizing: "kelly" } })),
      "mode de taille inconnu",
    );
    const trades = (resultJson().trades as object[]).map((t) => ({ ...t, side: "flat" }));
    refused(() => readResult(resultJson({ trades })), "sens inconnu");
    refused(() => readResult(resultJson({ tradesTotal: 1.5 })), "nombre entier attendu");
  });

  it("refuse a total of trades below the list's length", () => {
    refused(
      () => readResult(resultJson({ tradesTotal: 1 })),
      "nombre total de trades inférieur à la liste",
    );
  });

  it("read an older single liquidation as a one-element list", () => {
    const { liquidations: _, ...copy } = resultJson().copy as Record<string, unknown>;
    const old = readResult(
      resultJson({
        copy: {
          ...copy,
          liquidation: { at: 5, equityBefore: 900, equityAfter: 40, markets: ["BTC"] },
        },
      }),
    );
    expect(old.copy.liquidations).toEqual([
      { at: 5, equityBefore: 900, equityAfter: 40, markets: ["BTC"] },
    ]);
  });

  it("read gap parts without settingsPts, or absent, as none", () => {
    expect(readResult(resultJson({ gapParts: { executionPts: 1 } })).gapParts).toBeNull();
    const { gapParts: _, ...withoutParts } = resultJson();
    expect(readResult(withoutParts).gapParts).toBeNull();
  });

  it("refuse candle columns of unequal lengths", () => {
    const chart = {
      coin: "BTC",
      interval: "1h",
      candles: { t: [1, 2], o: [1, 2], h: [1, 2], l: [1], c: [1, 2] },
      copyTrades: [],
      traderTrades: [],
    };
    refused(() => readMarketChart(chart), "colonnes de bougies de longueurs différentes");
  });
});
