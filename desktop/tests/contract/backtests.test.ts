import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import { errorText } from "../../src/foundation/errorText";
import { PHASES } from "../../src/strategies/backtests/backtestConstants";
import { commonPriceDecimals } from "../../src/strategies/backtests/priceDecimals";
import type { Run } from "../../src/strategies/backtests/runRecords";
import {
  deleteBacktest,
  launchBacktest,
  listStrategies,
  readBacktest,
  readStrategy,
} from "../../src/strategies/strategyCalls";
import { summaryFromDetail } from "../../src/strategies/strategyState";
import { failure, present, signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("backtests", "seeded");
});

/** Reads a run as the tab follows it, keeping the phases it went through, until it ends. */
async function follow(strategyId: string, runId: string): Promise<{ run: Run; phases: string[] }> {
  const phases: string[] = [];
  const deadline = Date.now() + 120_000;
  for (;;) {
    const run = await readBacktest(client, strategyId, runId);
    if (run.progress) phases.push(run.progress.phase);
    if (run.status !== "running") return { run, phases };
    if (Date.now() > deadline) throw new Error("the backtest did not end within 120 s");
    await new Promise((r) => setTimeout(r, 200));
  }
}

async function strategyOf(
  filter: (s: Awaited<ReturnType<typeof listStrategies>>[number]) => boolean,
) {
  const summary = present((await listStrategies(client)).find(filter));
  return readStrategy(client, summary.strategyId);
}

describe("backtests against the engine", () => {
  it("launches, follows and reads a backtest of a systematic strategy with the tab's readers", async () => {
    const detail = await strategyOf(
      (s) => s.status === "locked" && s.strategyType === "systematic",
    );
    expect(detail.periods.length).toBeGreaterThan(0);
    expect(detail.periods).toContain(detail.defaultYears);
    const years = Math.min(...detail.periods);

    const launched = await launchBacktest(client, detail.strategyId, {
      version: detail.version,
      years,
      capital: 10000,
      verificationPct: 33,
    });
    expect(launched).toMatchObject({ version: detail.version, request: { years, capital: 10000 } });
    const { run, phases } = await follow(detail.strategyId, launched.runId);
    for (const phase of phases.filter((p) => p !== "En attente"))
      expect(PHASES.some((known) => phase.includes(known))).toBe(true);

    expect(run.status).toBe("done");
    const result = present(run.result);
    expect(run.verification).toEqual(result.verification);
    expect(result.verificationFromMs).not.toBeNull();
    expect(result.construction).not.toBeNull();
    expect(result.startMs).toBeLessThan(result.endMs);
    expect(result.trades.length).toBeLessThanOrEqual(result.tradeCount);
    expect(result.equity.length).toBeGreaterThan(0);
    expect(result.capital).toBe(10000);
    expect(result.sources.length).toBeGreaterThan(0);
    expect(run.description).toEqual(detail.lines);
    const decimals = commonPriceDecimals(result.trades);
    expect(decimals).toBeGreaterThanOrEqual(0);
    expect(decimals).toBeLessThanOrEqual(8);

    // The strategy now lists the run, finished, and the library's labels follow.
    const again = await readStrategy(client, detail.strategyId);
    const listed = present(again.runs.find((r) => r.runId === run.runId));
    expect(listed.status).toBe("done");
    expect(listed.verification).toEqual(result.verification);
    expect(summaryFromDetail(again, undefined).runCount).toBeGreaterThanOrEqual(1);

    // Deleted, the run is gone: a poll of it answers 404, which the tab takes as its end.
    await deleteBacktest(client, detail.strategyId, run.runId);
    expect((await failure(readBacktest(client, detail.strategyId, run.runId))).status).toBe(404);
    expect((await readStrategy(client, detail.strategyId)).runs.map((r) => r.runId)).not.toContain(
      run.runId,
    );
  }, 150_000);

  it("refuses settings field by field and freezes a draft version it launches", async () => {
    const draft = await strategyOf((s) => s.status === "draft");
    const refused = await failure(
      launchBacktest(client, draft.strategyId, {
        version: draft.version,
        years: draft.defaultYears,
        capital: 5,
        verificationPct: 100,
      }),
    );
    expect(refused.status).toBe(422);
    expect(errorText(refused)).toContain("100 à 100 000 000 USDC");
    expect((await readStrategy(client, draft.strategyId)).status).toBe("draft");

    const run = await launchBacktest(client, draft.strategyId, {
      version: draft.version,
      years: Math.min(...draft.periods),
      capital: 2500,
      verificationPct: 0,
    });
    expect((await readStrategy(client, draft.strategyId)).status).toBe("locked");
    const { run: ended } = await follow(draft.strategyId, run.runId);
    expect(ended.status).toBe("done");
    expect(ended.verification).toBeNull();
    expect(present(ended.result).verificationFromMs).toBeNull();
  }, 150_000);
});
