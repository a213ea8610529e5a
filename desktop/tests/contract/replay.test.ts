import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import { ApiError } from "../../src/foundation/apiError";
import { buildReplayModel, statsAt } from "../../src/strategies/replay/replayModel";
import {
  explainTrade,
  launchBacktest,
  listStrategies,
  readBacktest,
  readReplay,
  readStrategy,
} from "../../src/strategies/strategyCalls";
import { present, signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("replay", "seeded");
});

async function finishedRun(strategyId: string, version: number, years: number) {
  const launched = await launchBacktest(client, strategyId, {
    version,
    years,
    capital: 10000,
    verificationPct: 33,
  });
  const deadline = Date.now() + 120_000;
  for (;;) {
    const run = await readBacktest(client, strategyId, launched.runId);
    if (run.status !== "running") return run;
    if (Date.now() > deadline) throw new Error("the backtest did not end within 120 s");
    await new Promise((r) => setTimeout(r, 200));
  }
}

describe("replay against the engine", () => {
  it("reads the journal of a finished run with the player's reader and explains a trade", async () => {
    const summary = present(
      (await listStrategies(client)).find(
        (s) => s.status === "locked" && s.strategyType === "systematic",
      ),
    );
    const detail = await readStrategy(client, summary.strategyId);
    const run = await finishedRun(detail.strategyId, detail.version, Math.min(...detail.periods));
    const result = present(run.result);

    const journal = await readReplay(client, detail.strategyId, run.runId);
    expect(journal.candles.t.length).toBe(result.candles);
    expect(journal.trades.length).toBe(result.tradeCount);
    journal.trades.slice(0, result.trades.length).forEach((trade, k) => {
      const { entryPrice, exitPrice, r, net, openedAt, closedAt } = present(result.trades[k]);
      expect({ entryPrice, exitPrice, r, net, openedAt, closedAt }).toEqual({
        entryPrice: trade.entryPrice,
        exitPrice: trade.exitPrice,
        r: trade.r,
        net: trade.net,
        openedAt: trade.openedAt,
        closedAt: trade.closedAt,
      });
    });
    // At the last candle the player's figures are the run's own.
    const model = buildReplayModel(journal);
    const end = statsAt(model, model.count - 1);
    expect(end.complete).toBe(true);
    expect(end.totalR).toBe(result.overall.totalR);
    expect(end.closed).toBe(result.overall.trades);

    if (journal.trades.length > 0) {
      const answer = await explainTrade(client, detail.strategyId, run.runId, 1);
      expect(answer.text).toMatch(/^Trade n° 1 de « /);
      expect(answer.costUsd).toBe(0);
    }
    const refused = await explainTrade(client, detail.strategyId, run.runId, 0).catch((e) => e);
    expect(refused).toBeInstanceOf(ApiError);
    expect((refused as ApiError).status).toBe(422);
  });
});
