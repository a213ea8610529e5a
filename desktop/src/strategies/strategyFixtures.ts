// Small answers shaped as the engine sends them, for the module's tests.

export function summaryJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    strategyId: "st_0000000000000001",
    name: "Rebond RSI",
    market: "BTC",
    timeframe: "1h",
    latestVersion: 2,
    status: "locked",
    updatedAt: 1_760_000_000_000,
    versionCount: 2,
    strategyType: "systematic",
    runCount: 0,
    lastRunAt: null,
    ...overrides,
  };
}

export function versionJson(version: number, overrides: Record<string, unknown> = {}) {
  return {
    version,
    status: "locked",
    updatedAt: 1_760_000_000_000 + version,
    lockedAt: 1_760_000_000_000 + version,
    changeNote: "",
    fingerprint: `f${version}`.padEnd(64, "0"),
    ...overrides,
  };
}

export function detailJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    strategyId: "st_0000000000000001",
    version: 2,
    status: "locked",
    fingerprint: "f2".padEnd(64, "0"),
    strategy: {
      name: "Rebond RSI",
      market: "BTC",
      timeframe: "1h",
      description: "Acheter les excès.",
    },
    lines: ["Entrée A : acheter quand le RSI 14 passe sous 30.", "Stop à 2 % sous l'entrée."],
    strategyType: "systematic",
    intervals: ["1h"],
    versions: [versionJson(1), versionJson(2)],
    runs: [],
    periods: [0.5, 1, 2, 3],
    defaultYears: 2,
    ...overrides,
  };
}

export function reportJson(): Record<string, unknown> {
  return {
    startMs: 0,
    endMs: 1,
    trades: 1,
    wins: 1,
    losses: 0,
    winRatePct: 100,
    averageWinPct: 1,
    averageLossPct: null,
    averageWinR: 1,
    averageLossR: null,
    expectancyR: 1,
    totalR: 1,
    net: 10,
    returnPct: 1,
    maxDrawdownPct: 0,
    fees: 1,
    funding: 0,
  };
}

export function runSummaryJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    runId: "ru_0000000000000001",
    version: 2,
    createdAt: 1_760_000_100_000,
    finishedAt: 1_760_000_200_000,
    status: "done",
    error: "",
    request: { years: 2, capital: 10000, verificationPct: 30 },
    ...overrides,
  };
}

export function tradeJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    entryId: "A",
    side: "long",
    openedAt: 1,
    entryPrice: 100,
    stop: 98,
    target: null,
    closedAt: 2,
    exitPrice: 101,
    exitReason: "exit_rule",
    net: 9,
    fees: 1,
    funding: 0,
    r: 0.5,
    returnPct: 0.09,
    capped: false,
    ...overrides,
  };
}

export function replayTradeJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    ...tradeJson(),
    n: 1,
    win: true,
    cumR: 0.5,
    signalIndex: -1,
    entryIndex: 0,
    exitIndex: 2,
    conditions: [
      {
        rule: "RSI 14 sous 30",
        kind: "mechanical",
        holds: true,
        left: { label: "RSI 14", value: 28, unit: "" },
        right: { label: "30", value: 30, unit: "" },
        op: "<",
      },
    ],
    targetAtEntry: null,
    targetPath: null,
    ...overrides,
  };
}

export function replayJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    runId: "ru_0000000000000001",
    strategyId: "st_0000000000000001",
    version: 2,
    name: "Rebond RSI",
    market: "BTC",
    timeframe: "1h",
    intervalMs: 3_600_000,
    strategyType: "systematic",
    judgmentsIgnored: 0,
    startMs: 0,
    endMs: 3,
    capital: 10000,
    verificationFromMs: null,
    candles: { t: [0, 1, 2], o: [1, 2, 3], h: [1, 2, 3], l: [1, 2, 3], c: [1, 2, 3] },
    drawdownPct: [0, 0, 0],
    trades: [replayTradeJson()],
    overall: reportJson(),
    construction: null,
    verification: null,
    ...overrides,
  };
}

export function agentFileJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: "fi_0000000000000001",
    name: "méthode.pdf",
    mediaType: "application/pdf",
    kind: "pdf",
    size: 2048,
    pages: 3,
    addedAt: 1_760_000_000_000,
    sent: true,
    warning: null,
    ...overrides,
  };
}

export function agentStateJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    strategyId: "st_0000000000000001",
    name: "Rebond RSI",
    model: "tavro-sim-1",
    events: [
      { id: 1, at: 1, kind: "trader", label: "M1", text: "Bonjour" },
      { id: 2, at: 2, kind: "agent", text: "Bonjour !" },
      { id: 3, at: 3, kind: "answers", items: [{ question: "Marché ?", answer: "BTC" }] },
    ],
    files: [agentFileJson()],
    draft: null,
    points: [
      {
        id: "P1",
        topic: "Entrée",
        words: "quand le RSI est bas",
        source: { file: null, page: null, message: 1 },
        status: "translated",
        rules: ["Entrée A"],
        note: "",
      },
    ],
    questions: null,
    turn: { status: "idle", phase: "", startedAt: null, error: null },
    readiness: { ready: false, blocking: [] },
    cost: { calls: 0, costUsd: 0, inputTokens: 0, outputTokens: 0 },
    versions: [{ version: 1, status: "locked", lockedAt: 1, changeNote: "" }],
    limits: { maxFileBytes: 10485760, maxTotalBytes: 52428800, accept: [".pdf", ".png"] },
    ...overrides,
  };
}
