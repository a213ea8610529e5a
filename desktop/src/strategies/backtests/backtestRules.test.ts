import { describe, expect, it } from "vitest";
import { runSummaryJson, tradeJson } from "../strategyFixtures";
import { normaliseCapital, relaunchValues, verificationChoices } from "./backtestForm";
import { commonPriceDecimals } from "./priceDecimals";
import { followedRun, needsReading, shownRuns, supersedes } from "./runList";
import { readRunSummary } from "./runRecords";
import { minutesShared, runFigures, runTime } from "./runTexts";
import { pageCount, pageOf, tradesTitle } from "./tradePages";

const run = (overrides: Record<string, unknown>) => readRunSummary(runSummaryJson(overrides));

describe("capital normalisation", () => {
  it.each([
    ["abc", 100],
    ["", 100],
    ["   ", 100],
    ["5", 100],
    ["200000000", 100_000_000],
    ["25000", 25_000],
    ["1 500,5", 1500.5],
    ["2.5e4", 25_000],
    ["Infinity", 100],
    ["-3000", 100],
  ])("%j becomes %d", (text, capital) => {
    expect(normaliseCapital(text)).toBe(capital);
  });
});

describe("relaunch and choices", () => {
  const strategy = { periods: [0.5, 1, 2], defaultYears: 1 };

  it("keeps a run's settings and falls back to the default period once it is no longer offered", () => {
    const request = { years: 2, capital: 2500, verificationPct: 20 };
    expect(relaunchValues(strategy, { request })).toEqual({
      years: 2,
      capitalText: "2500",
      verificationPct: 20,
    });
    expect(relaunchValues(strategy, { request: { ...request, years: 5 } }).years).toBe(1);
  });

  it.each([
    [33, [0, 20, 33, 50]],
    [25, [0, 20, 25, 33, 50]],
    [70, [0, 20, 33, 50, 70]],
  ])("verification %d offers %j", (current, choices) => {
    expect(verificationChoices(current)).toEqual(choices);
  });
});

describe("common price decimals", () => {
  const prices = (...values: number[]) =>
    values.map((value) => ({ entryPrice: value, stop: 0, exitPrice: 0 }));

  it.each([
    [[65432.1], 1],
    [[1.2345, 99.5], 4],
    [[1], 5],
    [[0.5], 6],
    [[0.00012345], 8],
    [[999999], 0],
    [[12_000_000], 0],
    [[-250.5], 3],
    [[0], 2],
  ])("largest of %j gives %d decimals", (values, decimals) => {
    expect(commonPriceDecimals(prices(...values))).toBe(decimals);
  });

  it("takes the largest of entry, stop and exit prices over the whole table", () => {
    const trades = [
      { entryPrice: 1.5, stop: 1.4, exitPrice: 1.6 },
      { entryPrice: 2, stop: 1.9, exitPrice: 123.4 },
    ];
    expect(commonPriceDecimals(trades)).toBe(3);
    expect(commonPriceDecimals([])).toBe(2);
  });
});

describe("trade pages", () => {
  it("says when the result holds only the first trades, in pages of 50", () => {
    const held = Array.from({ length: 120 }, (_, index) => ({ ...tradeJson(), n: index + 1 }));
    expect(tradesTitle(500, held.length)).toBe("Les trades · 500 · les 120 premiers");
    expect(pageCount(held.length)).toBe(3);
    expect(pageOf(held, 3).map((trade) => trade.n)).toEqual(
      Array.from({ length: 20 }, (_, index) => 101 + index),
    );
  });

  it.each([
    [50, 50, "Les trades · 50", 1],
    [51, 51, "Les trades · 51", 2],
    [1200, 1200, "Les trades · 1\u202f200", 24],
  ])("%d of %d trades: %s, %d page(s)", (count, held, title, pages) => {
    expect(tradesTitle(count, held)).toBe(title);
    expect(pageCount(held)).toBe(pages);
  });
});

describe("newer state wins", () => {
  const running = run({ status: "running", finishedAt: null });
  const done = run({});

  it("never turns a finished run back to running", () => {
    expect(supersedes(running, done)).toBe(false);
    expect(supersedes(done, running)).toBe(true);
    expect(supersedes(running, running)).toBe(true);
  });

  it("keeps a finished reading over a listed running entry, and the list over a stale reading", () => {
    const readings = new Map([[done.runId, { ...done, description: [], result: null }]]);
    expect(shownRuns([running], [], readings, new Set())[0]?.status).toBe("done");
    const stale = new Map([[done.runId, { ...running, description: [], result: null }]]);
    expect(shownRuns([done], [], stale, new Set())[0]?.status).toBe("done");
    expect(needsReading(done, stale.get(done.runId))).toBe(true);
    expect(shownRuns([done], [], new Map(), new Set([done.runId]))).toEqual([]);
  });

  it("follows the selected running run, else the last running one not seen finishing", () => {
    const runs = ["a", "b", "c"].map((runId) =>
      run({ runId, status: runId === "b" ? "done" : "running" }),
    );
    expect(followedRun(runs, "a", new Set())).toBe("a");
    expect(followedRun(runs, "b", new Set())).toBe("c");
    expect(followedRun(runs, "b", new Set(["c"]))).toBe("a");
  });
});

describe("run rows", () => {
  it("shows seconds only for runs launched within the same minute", () => {
    const runs = [
      run({ runId: "a", createdAt: Date.UTC(2026, 2, 5, 14, 7, 9) }),
      run({ runId: "b", createdAt: Date.UTC(2026, 2, 5, 14, 7, 41) }),
      run({ runId: "c", createdAt: Date.UTC(2026, 2, 5, 15, 0, 3) }),
    ];
    const shared = minutesShared(runs);
    expect(runs.map((item) => runTime(item.createdAt, shared))).toEqual([
      "14:07:09",
      "14:07:41",
      "15:00",
    ]);
  });

  it("stands for a run by its verification, else its whole period", () => {
    const withBoth = run({ overall: reportOf(1), verification: reportOf(2) });
    expect(runFigures(withBoth)).toMatchObject({ whole: false, report: { returnPct: 2 } });
    expect(runFigures(run({ overall: reportOf(1) }))).toMatchObject({ whole: true });
    expect(runFigures(run({}))).toBeNull();
  });
});

function reportOf(returnPct: number) {
  return {
    startMs: 0,
    endMs: 1,
    trades: 3,
    wins: 2,
    losses: 1,
    winRatePct: 66.7,
    averageWinPct: 1,
    averageLossPct: -1,
    averageWinR: 1,
    averageLossR: -1,
    expectancyR: 0.33,
    totalR: 1,
    net: 100,
    returnPct,
    maxDrawdownPct: 2,
    fees: 3,
    funding: 0,
  };
}
