import { describe, expect, it } from "vitest";
import { ApiError } from "../foundation/apiError";
import { readAgentState } from "../maker";
import { readReplayJournal } from "./backtests/replayRecords";
import { readRun, readRunResult, readRunSummary } from "./backtests/runRecords";
import {
  agentFileJson,
  agentStateJson,
  detailJson,
  replayJson,
  replayTradeJson,
  reportJson,
  runSummaryJson,
  summaryJson,
  tradeJson,
  versionJson,
} from "./strategyFixtures";
import { readStrategyDetail, readStrategySummary, readTrashedStrategy } from "./strategyRecords";

function detailOf(read: () => unknown): string {
  try {
    read();
  } catch (error) {
    if (error instanceof ApiError) return error.message;
    throw error;
  }
  throw new Error("the reader accepted the answer");
}

const message = (detail: string) => `Réponse inattendue du moteur : ${detail}.`;

function runResultJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    startMs: 0,
    endMs: 1,
    candles: 10,
    timings: { fillMs: 0, readMs: 1, replayMs: 2 },
    sources: [{ interval: "1h", source: "binance", fromMs: 0, toMs: 1, count: 10 }],
    overlap: [],
    fundingSources: [],
    notes: [],
    holes: [],
    missingCandles: 0,
    skipped: { cooldown: 2, open: 1 },
    capital: 10000,
    verificationFromMs: null,
    overall: reportJson(),
    construction: null,
    verification: null,
    tradeCount: 1,
    trades: [tradeJson()],
    equity: [[0, 10000]],
    ...overrides,
  };
}

describe("enumerations", () => {
  it.each([
    [
      "strategy type",
      () => readStrategySummary(summaryJson({ strategyType: "mixed" })),
      "type de stratégie inconnu",
    ],
    [
      "strategy status",
      () => readStrategySummary(summaryJson({ status: "archived" })),
      "statut de stratégie inconnu",
    ],
    [
      "version status",
      () => readStrategyDetail(detailJson({ versions: [versionJson(1, { status: "empty" })] })),
      "statut de version inconnu",
    ],
    [
      "run status",
      () => readRunSummary(runSummaryJson({ status: "queued" })),
      "statut de backtest inconnu",
    ],
    [
      "candle source",
      () =>
        readRunResult(
          runResultJson({
            sources: [{ interval: "1h", source: "kraken", fromMs: 0, toMs: 1, count: 1 }],
          }),
        ),
      "source de données inconnue",
    ],
    [
      "trade side",
      () => readRunResult(runResultJson({ trades: [tradeJson({ side: "flat" })] })),
      "sens inconnu",
    ],
    [
      "exit reason",
      () => readRunResult(runResultJson({ trades: [tradeJson({ exitReason: "margin" })] })),
      "raison de sortie inconnue",
    ],
    [
      "condition kind",
      () =>
        readReplayJournal(
          replayJson({
            trades: [
              replayTradeJson({
                conditions: [{ ...(replayTradeJson().conditions as object[])[0], kind: "gut" }],
              }),
            ],
          }),
        ),
      "nature de condition inconnue",
    ],
    [
      "operand unit",
      () =>
        readReplayJournal(
          replayJson({
            trades: [
              replayTradeJson({
                conditions: [
                  {
                    ...(replayTradeJson().conditions as object[])[0],
                    left: { label: "x", value: 1, unit: "usd" },
                  },
                ],
              }),
            ],
          }),
        ),
      "unité de condition inconnue",
    ],
    [
      "agent event kind",
      () => readAgentState(agentStateJson({ events: [{ id: 1, at: 1, kind: "tool", text: "" }] })),
      "type d'événement inconnu",
    ],
    [
      "agent file kind",
      () => readAgentState(agentStateJson({ files: [agentFileJson({ kind: "html" })] })),
      "type de fichier inconnu",
    ],
    [
      "point status",
      () =>
        readAgentState(
          agentStateJson({
            points: [{ ...(agentStateJson().points as object[])[0], status: "done" }],
          }),
        ),
      "statut d'élément inconnu",
    ],
    [
      "turn status",
      () =>
        readAgentState(
          agentStateJson({ turn: { status: "paused", phase: "", startedAt: null, error: null } }),
        ),
      "état du tour inconnu",
    ],
  ])("an unknown %s is refused", (_name, read, detail) => {
    expect(detailOf(read)).toBe(message(detail));
  });

  it("accepts a null strategy type where it is allowed", () => {
    expect(readStrategySummary(summaryJson({ strategyType: null })).strategyType).toBeNull();
  });
});

describe("optional keys and their defaults", () => {
  it("a summary without runCount or lastRunAt has 0 and null", () => {
    const { runCount: _r, lastRunAt: _l, ...bare } = summaryJson();
    expect(readStrategySummary(bare)).toMatchObject({ runCount: 0, lastRunAt: null });
  });

  it("a run summary without reports or progress lists none", () => {
    expect(readRunSummary(runSummaryJson())).toMatchObject({
      overall: null,
      construction: null,
      verification: null,
      progress: null,
    });
  });

  it("keeps every run of a list when one run's drawdown is unknown", () => {
    const unknown = { ...reportJson(), maxDrawdownPct: null };
    const detail = readStrategyDetail(
      detailJson({
        runs: [
          runSummaryJson({ runId: "ru_flat", overall: unknown, verification: unknown }),
          runSummaryJson({ runId: "ru_other", overall: reportJson() }),
        ],
      }),
    );
    expect(detail.runs.map((run) => run.runId)).toEqual(["ru_flat", "ru_other"]);
    expect(detail.runs[0]?.verification?.maxDrawdownPct).toBeNull();
    expect(detail.runs[1]?.overall?.maxDrawdownPct).toBe(0);
    expect(readRunResult(runResultJson({ overall: unknown })).overall.maxDrawdownPct).toBeNull();
    // The other figures of a report stay required.
    expect(() =>
      readRunSummary(runSummaryJson({ overall: { ...reportJson(), net: null } })),
    ).toThrow(ApiError);
  });

  it("a report without risk figures and a trade without risk read null", () => {
    const result = readRunResult(runResultJson());
    expect(result.overall).toMatchObject({
      averageRiskPct: null,
      minRiskPct: null,
      maxRiskPct: null,
    });
    expect(result.trades[0]?.riskPct).toBeNull();
    expect(result).toMatchObject({ strategyType: null, judgmentsIgnored: null });
  });

  it("keeps signals set aside in the object's order and refuses a non-object", () => {
    expect(readRunResult(runResultJson()).skipped).toEqual([
      ["cooldown", 2],
      ["open", 1],
    ]);
    expect(detailOf(() => readRunResult(runResultJson({ skipped: [] })))).toBe(
      message("signaux écartés attendus"),
    );
  });

  it("a trader event without files and answers without label get their defaults", () => {
    const events = readAgentState(agentStateJson()).events;
    expect(events[0]).toMatchObject({ kind: "trader", files: [] });
    expect(events[2]).toMatchObject({ kind: "answers", label: null });
  });

  it("a run takes its figures from its result, none while it has none", () => {
    const running = readRun({
      ...runSummaryJson({ status: "running", overall: reportJson() }),
      description: [],
      result: null,
    });
    expect(running.overall).toBeNull();
    const done = readRun({ ...runSummaryJson(), description: ["a"], result: runResultJson() });
    expect(done.overall?.net).toBe(10);
  });
});

describe("strategy detail", () => {
  it("keeps the rules object whole and reads the description only when it is a text", () => {
    const detail = readStrategyDetail(detailJson());
    expect(detail).toMatchObject({
      name: "Rebond RSI",
      market: "BTC",
      description: "Acheter les excès.",
    });
    expect(detail.rules).toEqual((detailJson() as { strategy: object }).strategy);
    const rules = { name: "x", market: "BTC", timeframe: "1h", description: 3 };
    expect(readStrategyDetail(detailJson({ strategy: rules })).description).toBe("");
  });

  it("refuses a detail without its rules object", () => {
    expect(detailOf(() => readStrategyDetail(detailJson({ strategy: null })))).toBe(
      message("objet attendu"),
    );
  });

  it("reads a trashed strategy", () => {
    const trashed = { strategyId: "st_1", name: "n", deletedAt: 1, purgeAt: 2, versionCount: 0 };
    expect(readTrashedStrategy(trashed)).toEqual(trashed);
  });
});

describe("replay journal", () => {
  const trade = (overrides: Record<string, unknown>) =>
    replayJson({ trades: [replayTradeJson(overrides)] });
  it.each([
    [
      "a short o column",
      replayJson({
        candles: { t: [0, 1, 2], o: [1, 2], h: [1, 2, 3], l: [1, 2, 3], c: [1, 2, 3] },
      }),
      "colonnes de bougies de longueurs différentes",
    ],
    [
      "a text in a column",
      replayJson({
        candles: { t: [0, 1, "2"], o: [1, 2, 3], h: [1, 2, 3], l: [1, 2, 3], c: [1, 2, 3] },
      }),
      "nombre attendu",
    ],
    [
      "a candle time that does not rise",
      replayJson({
        candles: { t: [0, 2, 2], o: [1, 2, 3], h: [1, 2, 3], l: [1, 2, 3], c: [1, 2, 3] },
      }),
      "heures de bougies non croissantes",
    ],
    [
      "a short drawdown",
      replayJson({ drawdownPct: [0, 0] }),
      "drawdown d'une autre longueur que les bougies",
    ],
    ["a null type", replayJson({ strategyType: null }), "type de stratégie manquant"],
    [
      "an exit one past the last candle",
      trade({ exitIndex: 3 }),
      "indice « exitIndex » hors des bougies",
    ],
    ["a signal before −1", trade({ signalIndex: -2 }), "indice « signalIndex » hors des bougies"],
    ["an exit before the entry", trade({ entryIndex: 2, exitIndex: 1 }), "sortie avant l'entrée"],
    [
      "a repeating target path",
      trade({
        target: 5,
        targetAtEntry: 5,
        targetPath: [
          [0, 5],
          [0, 6],
        ],
      }),
      "chemin de l'objectif hors du trade",
    ],
    [
      "a target path going back",
      trade({
        target: 5,
        targetAtEntry: 5,
        targetPath: [
          [1, 5],
          [0, 6],
        ],
      }),
      "chemin de l'objectif hors du trade",
    ],
    [
      "a target path past the exit",
      trade({ exitIndex: 1, target: 5, targetAtEntry: 5, targetPath: [[2, 5]] }),
      "chemin de l'objectif hors du trade",
    ],
    ["a target without its entry value", trade({ target: 5 }), "objectif à l'entrée manquant"],
  ])("refuses %s", (_name, answer, detail) => {
    expect(detailOf(() => readReplayJournal(answer))).toBe(message(detail));
  });

  it("accepts a signal index of −1 and a following target inside the trade", () => {
    const journal = readReplayJournal(
      replayJson({
        trades: [
          replayTradeJson({
            target: 5,
            targetAtEntry: 5,
            targetPath: [
              [0, 5],
              [2, 6],
            ],
          }),
        ],
      }),
    );
    expect(journal.trades[0]).toMatchObject({
      signalIndex: -1,
      targetPath: [
        [0, 5],
        [2, 6],
      ],
    });
  });
});
