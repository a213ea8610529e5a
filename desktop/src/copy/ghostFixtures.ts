// Answers of the ghost calls as the engine sends them, for the tests.

export const WALLET = "0x00112233445566778899aabbccddeeff00112233";

export const settingsJson = {
  periodDays: 90,
  capital: 1000,
  sizing: "proportional",
  fixedNotional: 100,
  maxLeverage: 5,
  delayS: 2,
  slippageBps: 5,
  excludedCoins: ["ETH"],
  stopLossPct: null,
};

export function resultJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    period: { start: 1_790_000_000_000, end: 1_797_776_000_000 },
    history: {
      fills: 5,
      perpFills: 5,
      spotIgnored: 0,
      predictionIgnored: 0,
      markets: ["BTC", "ETH"],
      traderTrades: 3,
      accountValue: "perp_account",
    },
    trader: {
      returnPct: 0.12,
      pnlUsd: 1200,
      maxDrawdownPct: 0.05,
      curve: [
        [1_790_000_000_000, 0],
        [1_797_776_000_000, 0.12],
      ],
      wholeReturnPct: 0.12,
      wholePnlUsd: 1200,
      exchangeReturnPct: null,
      recalculated: true,
      riskPerTrade: 0.01,
    },
    copy: {
      returnPct: 0.085,
      pnlUsd: 85,
      endEquity: 1085,
      feesUsd: 3.2,
      fundingUsd: 0.4,
      slippageUsd: 0.5,
      maxDrawdownPct: 0.06,
      riskPerTrade: 0.012,
      curve: [
        [1_790_000_000_000, 0],
        [1_797_776_000_000, 0.085],
      ],
      orders: 4,
      ordersSkipped: 1,
      ordersCapped: 0,
      ordersCappedMarket: 0,
      priceFallbacks: 0,
      liquidations: [],
      stoppedAt: null,
    },
    gapPts: -3.5,
    gapParts: { settingsPts: -1.5, executionPts: -2 },
    copyCost: {
      monthlyPct: 0.004,
      roundTripsPerMonth: 3,
      avgLeverage: 2.5,
      takerPct: 0.00045,
      builderPct: 0,
      simulatedMonthlyPct: 0.0015,
    },
    errors: [
      {
        kind: "leverage",
        label: "Levier excessif",
        detail:
          "1 position ouverte au-delà de ×20 (règle : une position de plus de 20 fois le compte).",
        trades: [1],
      },
    ],
    copyFacts: ["1 ordre ignoré : sous le minimum de 10 $ d'Hyperliquid, à la taille de ta copie."],
    notes: ["Historique simulé par le moteur."],
    trades: [
      {
        n: 0,
        coin: "BTC",
        side: "long",
        openMs: 1_790_100_000_000,
        closeMs: 1_790_200_000_000,
        traderPnlUsd: 800,
        copyPnlUsd: 60,
        copyReturnPct: 0.06,
        feesUsd: 1.1,
        fundingUsd: 0.2,
        liquidated: false,
      },
      {
        n: 1,
        coin: "ETH",
        side: "short",
        openMs: 1_790_300_000_000,
        closeMs: null,
        traderPnlUsd: null,
        copyPnlUsd: null,
        copyReturnPct: null,
        feesUsd: null,
        fundingUsd: null,
        liquidated: false,
      },
    ],
    tradesTotal: 2,
    ...overrides,
  };
}

export function runJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: "0123456789ab",
    address: WALLET,
    createdAt: 1_797_776_100_000,
    state: "done",
    phase: null,
    progress: null,
    error: null,
    settings: settingsJson,
    result: resultJson(),
    review: {
      state: "ok",
      data: ["Sur la période, le trader fait +12,0 %."],
      vigilance: ["Drawdown max de la copie : 6,0 %."],
      reliability: "Fiabilité faible.",
      model: "tavro-sim-1",
      generatedAt: 1_797_776_200_000,
      costUsd: 0,
    },
    disclaimer: "Simulation sur un historique simulé par le moteur local.",
    ...overrides,
  };
}

export function summaryJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: "0123456789ab",
    address: WALLET,
    createdAt: 1_797_776_100_000,
    state: "done",
    settings: settingsJson,
    traderReturnPct: 0.12,
    copyReturnPct: 0.085,
    error: null,
    impossible: [],
    ...overrides,
  };
}
