// Answers as the engine writes them, for the tests of the old profiles.

export function contentJson(overrides: Record<string, unknown> = {}) {
  return {
    name: "Suivi de tendance",
    frame: {
      markets: ["BTC"],
      intervals: ["1h"],
      decisionInterval: "1h",
      directions: "both",
      sessions: [],
      riskPerTradePct: 1,
      maxLeverage: 3,
      maxOpenPositions: 1,
      maxDailyLossPct: 3,
      takeProfitRequired: true,
    },
    guide: {
      summary: "J'achète quand le prix repasse au-dessus de sa moyenne exponentielle 50.",
      rules: [
        {
          id: "R1",
          kind: "entry_long",
          text: "J'achète quand le prix repasse au-dessus de sa moyenne exponentielle 50.",
          status: "validated",
          origin: "trader",
          replaces: null,
          source: "",
        },
      ],
      indicators: [{ kind: "ema", interval: "1h", period: 50 }],
      useFunding: false,
      examples: [],
      clarifications: [],
      triggers: [],
    },
    ...overrides,
  };
}

export const checksJson = (backtested: boolean) => [
  { id: "fields", label: "Aucun champ n'est signalé", ok: true },
  { id: "rules", label: "Au moins une règle d'entrée est validée", ok: true },
  { id: "backtest", label: "Un backtest est terminé sur ce contenu", ok: backtested },
];

export function detailJson(
  options: {
    status?: "draft" | "locked";
    content?: unknown;
    backtested?: boolean;
    version?: number;
  } = {},
) {
  const version = options.version ?? 1;
  return {
    profile: {
      profileId: "pf_1",
      version,
      status: options.status ?? "draft",
      createdAt: 1_797_000_000_000,
      updatedAt: 1_797_000_000_000,
      lockedAt: options.status === "locked" ? 1_797_000_100_000 : null,
      basedOn: null,
      changeNote: "",
      fingerprint: options.status === "locked" ? "f".repeat(64) : null,
      content: options.content ?? contentJson(),
    },
    fingerprint: "f".repeat(64),
    readiness: checksJson(options.backtested ?? false),
    passedFingerprints: [],
    backtestedFingerprints: options.backtested ? ["f".repeat(64)] : [],
    versions: [
      {
        version,
        status: options.status ?? "draft",
        updatedAt: 1_797_000_000_000,
        lockedAt: null,
        changeNote: "",
        fingerprint: null,
      },
    ],
    aiUsage: { calls: 0, failures: 0, costUsd: 0, inputTokens: 0, outputTokens: 0, durationMs: 0 },
  };
}

export function validationJson(backtested = false) {
  return {
    issues: [],
    readiness: checksJson(backtested),
    aiView: { text: "Profil « Suivi de tendance ».", validatedRules: 1, excludedRules: 0 },
    fingerprint: "f".repeat(64),
    triggerTexts: {},
    triggers: { apply: false, uncoveredRules: ["R1"] },
  };
}

export function aiJson(task: "questions" | "rules" | "triggers") {
  return {
    task,
    addedQuestions: task === "questions" ? 2 : 0,
    addedRules: 0,
    addedTriggers: 0,
    returnedQuestions: task === "questions" ? 2 : 0,
    returnedRules: 0,
    returnedTriggers: 0,
    untranslatable: [],
    model: "tavro-sim-profile-1",
    usage: { inputTokens: 120, cachedTokens: 0, outputTokens: 30, thoughtTokens: 0 },
    costUsd: 0,
    durationMs: 2,
    sent: { instructions: "Repère ce qui est flou.", profile: "Profil." },
  };
}

export function situationJson(number: number, revealed: boolean) {
  const base = {
    number,
    market: "BTC",
    atLabel: revealed ? "01/12/2026 10:00 UTC" : `Situation ${number}, date cachée`,
    price: "96000.5",
    trader: null,
  };
  if (!revealed) return base;
  return {
    ...base,
    at: 1_796_000_000_000,
    kind: "move",
    ai: [],
    result: null,
    explanation: "",
    exampleAdded: false,
  };
}

export function trialJson(revealed: boolean, leak = false) {
  return {
    trialId: "tr_1",
    profileId: "pf_1",
    version: 1,
    fingerprint: "f".repeat(64),
    createdAt: 1_797_000_000_000,
    size: 8,
    traderAnswered: 0,
    traderDone: false,
    aiAnswered: 0,
    aiExpected: 24,
    aiDone: revealed,
    aiRunning: false,
    aiFailures: 0,
    lastAiError: "",
    aiCostUsd: 0,
    aiDurationMs: 0,
    revealed,
    content: contentJson(),
    situations: Array.from({ length: 8 }, (_, i) =>
      situationJson(i + 1, revealed || (leak && i === 0)),
    ),
    score: null,
  };
}
