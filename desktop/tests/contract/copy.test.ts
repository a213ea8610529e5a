import { beforeAll, describe, expect, it } from "vitest";
import {
  deleteGhost,
  launchGhost,
  listGhosts,
  readGhost,
  readGhostChart,
  readMarketCoins,
} from "../../src/copy/ghostCalls";
import type { GhostRun } from "../../src/copy/ghostRecords";
import type { ApiClient } from "../../src/foundation/apiClient";
import { readTrending } from "../../src/trending/traderCalls";
import { failure, signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("copy", "empty");
});

async function capturedWallet(): Promise<string> {
  const deadline = Date.now() + 60_000;
  for (;;) {
    const list = await readTrending(client, "hyperliquid", 30, null);
    const row = list.rows[0];
    if (list.capture && row) return row.address;
    if (Date.now() > deadline) throw new Error("no capture within 60 s");
    await new Promise((r) => setTimeout(r, 300));
  }
}

describe("ghost backtests against the engine", () => {
  it("launches, follows, lists, charts and deletes a run with the module's readers", async () => {
    const address = await capturedWallet();
    const settings = {
      periodDays: 30,
      capital: 5000,
      sizing: "fixed",
      fixedNotional: 200,
      maxLeverage: 3,
      delayS: 5,
      slippageBps: 8,
      excludedCoins: [],
      stopLossPct: 40,
    } as const;
    let run: GhostRun = await launchGhost(client, address, settings);
    expect(run.state).toBe("queued");
    for (let i = 0; i < 200 && (run.state === "queued" || run.state === "running"); i++) {
      await new Promise((r) => setTimeout(r, 100));
      run = await readGhost(client, run.id);
    }
    expect(run.state).toBe("done");
    expect(run.settings).toEqual(settings);
    expect(run.review?.state).toBe("ok");
    const result = run.result;
    if (!result) throw new Error("no result");
    expect(result.tradesTotal).toBeGreaterThanOrEqual(result.trades.length);

    const listed = await listGhosts(client, address);
    expect(listed.map((r) => r.id)).toEqual([run.id]);
    expect(listed[0]?.copyReturnPct).toBe(result.copy.returnPct);
    expect((await listGhosts(client, null)).length).toBe(1);

    const coin = result.history.markets[0] ?? "";
    const chart = await readGhostChart(client, run.id, coin);
    expect(chart.coin).toBe(coin);
    expect(chart.candles.t.length).toBeGreaterThan(100);
    const refused = await failure(readGhostChart(client, run.id, `${coin}&coin=ETH`));
    expect(refused.status).toBe(422);
    expect(await readMarketCoins(client)).toContain("BTC");

    await deleteGhost(client, run.id);
    expect((await failure(readGhost(client, run.id))).status).toBe(404);
  }, 60_000);
});
