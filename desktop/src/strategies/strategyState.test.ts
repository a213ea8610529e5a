import { describe, expect, it } from "vitest";
import { detailJson, runSummaryJson, summaryJson } from "./strategyFixtures";
import { readStrategyDetail, readStrategySummary } from "./strategyRecords";
import { stateLabel, strategyState, summaryFromDetail } from "./strategyState";

describe("strategy state", () => {
  const at = new Date(2027, 2, 5, 14, 7).getTime();
  it.each([
    [{ status: "empty", latestVersion: 0 }, true, "empty", "pas encore de version"],
    [{ status: "locked" }, true, "live", "en direct"],
    [{ status: "draft", latestVersion: 3 }, false, "draft", "v3 en brouillon"],
    [{ status: "draft", latestVersion: 0 }, false, "draft", "brouillon"],
    [
      { status: "locked", runCount: 2, lastRunAt: at },
      false,
      "backtested",
      "backtestée le 05/03/27",
    ],
    [{ status: "locked", runCount: 2 }, false, "backtested", "backtestée"],
    [{ status: "locked" }, false, "locked", "figée, pas encore backtestée"],
  ])("%o (live %s) is %s", (overrides, running, state, label) => {
    const summary = readStrategySummary(summaryJson(overrides));
    expect(strategyState(summary, running)).toBe(state);
    expect(stateLabel(strategyState(summary, running), summary)).toBe(label);
  });

  it("rebuilds the summary from a detail, counting finished runs of its version", () => {
    const detail = readStrategyDetail(
      detailJson({
        runs: [
          runSummaryJson({ runId: "a", createdAt: 5 }),
          runSummaryJson({ runId: "b", createdAt: 9 }),
          runSummaryJson({ runId: "c", createdAt: 20, status: "failed" }),
          runSummaryJson({ runId: "d", createdAt: 30, version: 1 }),
        ],
      }),
    );
    expect(summaryFromDetail(detail, undefined)).toEqual({
      strategyId: "st_0000000000000001",
      name: "Rebond RSI",
      market: "BTC",
      timeframe: "1h",
      latestVersion: 2,
      status: "locked",
      updatedAt: 0,
      versionCount: 2,
      strategyType: "systematic",
      runCount: 2,
      lastRunAt: 9,
    });
    const listed = readStrategySummary(summaryJson({ updatedAt: 77 }));
    expect(summaryFromDetail(detail, listed).updatedAt).toBe(77);
  });
});
