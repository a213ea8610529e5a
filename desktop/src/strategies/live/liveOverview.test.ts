import { describe, expect, it } from "vitest";
import { pruneKept, runsOfStrategy } from "./liveOverview";
import { type LiveOverview, readLiveRun, readOverview } from "./liveRecords";

const report = {
  startMs: 0,
  endMs: 1,
  trades: 0,
  wins: 0,
  losses: 0,
  winRatePct: null,
  averageWinPct: null,
  averageLossPct: null,
  averageWinR: null,
  averageLossR: null,
  expectancyR: null,
  totalR: 0,
  net: 0,
  returnPct: 0,
  maxDrawdownPct: 0,
  fees: 0,
  funding: 0,
  averageRiskPct: null,
  minRiskPct: null,
  maxRiskPct: null,
};
const run = (
  id: string,
  status: "running" | "stopped",
  createdMs: number,
  strategyId = "st_a",
) => ({
  id,
  strategyId,
  version: 1,
  name: "Croisement",
  market: "BTC",
  timeframe: "5m",
  status,
  createdMs,
  capital: "1000",
  account: "simulator",
  trades: [],
  events: [],
  curve: [],
  counts: { closes: 0, signals: 0, entries: 0, exits: 0, missed: 0 },
  figures: { report, capital: 1000, latency: {}, slippageBps: 0, skipped: {} },
  stop: status === "stopped" ? { kind: "user", message: "" } : null,
});
const overview = (running: unknown[], runs: unknown[]): LiveOverview =>
  readOverview({ running, runs, maxRunning: 5 });

describe("one strategy's runs", () => {
  it("never brings a stopped run back when a poll read before the stop crosses it", () => {
    const stopped = readLiveRun(run("lv_1", "stopped", 10));
    const kept = new Map([["lv_1", stopped]]);
    // The poll still lists it running: the stop answer wins.
    const crossing = runsOfStrategy(overview([run("lv_1", "running", 10)], []), "st_a", kept, []);
    expect(crossing.running).toEqual([]);
    expect(crossing.stopped.map((r) => r.id)).toEqual(["lv_1"]);
    // Once listed stopped, the kept answer goes and the overview's record stands.
    const listed = overview([], [run("lv_1", "stopped", 10)]);
    expect(runsOfStrategy(listed, "st_a", kept, []).stopped).toHaveLength(1);
    expect(pruneKept(listed, kept).size).toBe(0);
    expect(pruneKept(crossing.running.length ? listed : overview([], []), kept).size).toBe(1);
  });

  it("shows a run just started until the overview lists it, latest first, this strategy only", () => {
    const started = readLiveRun(run("lv_3", "running", 30));
    const runs = runsOfStrategy(
      overview(
        [run("lv_2", "running", 20), run("lv_9", "running", 40, "st_b")],
        [run("lv_0", "stopped", 5)],
      ),
      "st_a",
      new Map(),
      [started],
    );
    expect(runs.running.map((r) => r.id)).toEqual(["lv_3", "lv_2"]);
    expect(runs.stopped.map((r) => r.id)).toEqual(["lv_0"]);
    const later = runsOfStrategy(overview([run("lv_3", "running", 30)], []), "st_a", new Map(), [
      started,
    ]);
    expect(later.running).toHaveLength(1);
  });
});
