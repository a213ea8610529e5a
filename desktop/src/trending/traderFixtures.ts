import type { RowAnalysis, TraderIndicators, TrendingRow } from "./traderRecords";

export const ADDRESS_A = `0x${"a".repeat(40)}`;

export function indicators(change: Partial<TraderIndicators> = {}): TraderIndicators {
  return {
    periodDays: 30,
    pnlUsd: 1000,
    returnPct: 0.1,
    weeksPositive: 3,
    weeksCounted: 4,
    top3Share: 0.6,
    tradesForHalfGain: 2,
    winRate: 0.55,
    winLossRatio: 1.4,
    maxDrawdownPct: 0.12,
    avgLeverage: 3,
    maxLeverage: 6,
    worstTradeUsd: -120,
    worstTradePct: -0.012,
    currentLeverage: 1,
    nearestLiquidationPct: 0.3,
    liquidations: 0,
    trades: 80,
    openTrades: 1,
    fills: 161,
    avgHoldingMs: 3_600_000,
    longShare: 0.6,
    topAssets: [{ coin: "BTC", share: 0.7 }],
    firstActivityMs: 0,
    historyDays: 200,
    volumeUsd: 1e6,
    notes: [],
    riskPerTrade: 0.01,
    assetClasses: [{ category: "crypto", share: 1 }],
    pnlCurve: [],
    ...change,
  };
}

export function row(
  rank: number,
  change: Partial<TrendingRow> = {},
  x: Partial<TraderIndicators> | null = {},
): TrendingRow {
  const analysis: RowAnalysis | null =
    x === null
      ? null
      : { status: "ok", error: null, analyzedAt: 1, indicators: indicators(x), alerts: [] };
  return {
    address: `0x${String(rank).padStart(40, "0")}`,
    displayName: null,
    accountValue: 10_000,
    rank,
    previousRank: null,
    progression: null,
    newEntry: false,
    periodPnl: 1000 - rank,
    periodRoi: null,
    periodVolume: 1e5,
    activityChange: null,
    following: false,
    analysis,
    copy: null,
    ...change,
  };
}
