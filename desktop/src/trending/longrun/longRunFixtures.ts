import type {
  EveryoneTrader,
  LongRunMeasures,
  LongRunRead,
  LongRunRow,
  ReadQueue,
} from "./longRunRecords";

// Small records for the list tests.

export function measures(change: Partial<LongRunMeasures> = {}): LongRunMeasures {
  return {
    asOf: 1_797_800_000_000,
    since: 1_770_000_000_000,
    historyDays: 320,
    pnlUsd: 12_000,
    monthsCounted: 10,
    monthsPositive: 6,
    monthsFlat: 1,
    earlierMonthsCounted: 7,
    earlierMonthsPositive: 4,
    recentMonthsCounted: 3,
    recentMonthsPositive: 2,
    recentPnlUsd: 3_000,
    bestMonthShare: 0.4,
    maxDrawdownPct: 0.12,
    currentDrawdownPct: 0.02,
    longestUnderwaterDays: 40,
    linearity: 0.8,
    base: "perp",
    ...change,
  };
}

export function longRunRow(id: string, m: Partial<LongRunMeasures> | null = {}): LongRunRow {
  return {
    address: id,
    displayName: null,
    accountValue: 10_000,
    readAt: 1_797_800_000_000,
    previous: false,
    status: m ? "ok" : "failed",
    error: m ? null : "illisible",
    longRun: m ? measures(m) : null,
  };
}

export function trader(id: string, change: Partial<EveryoneTrader> = {}): EveryoneTrader {
  return { id, name: null, value: 1000, gained: true, figures: { volumeMonth: 1 }, ...change };
}

export function read(readAt: number, change: Partial<LongRunRead> = {}): LongRunRead {
  return {
    readAt,
    ok: true,
    monthsPositive: 3,
    monthsCounted: 6,
    maxDrawdownPct: 0.1,
    pnlUsd: 100,
    historyDays: 200,
    linearity: 0.5,
    ...change,
  };
}

export function queue(change: Partial<ReadQueue> = {}): ReadQueue {
  return { pending: 0, current: null, listing: false, askedAt: null, ...change };
}
