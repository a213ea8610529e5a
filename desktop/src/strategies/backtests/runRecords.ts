import {
  array,
  field,
  flag,
  isPlainObject,
  number,
  text,
  unexpected,
} from "../../foundation/readers";
import { listOf, object, optionalField, orNull } from "../../foundation/recordReaders";
import {
  type CandleSource,
  candleSource,
  type ExitReason,
  exitReason,
  type RunStatus,
  runStatus,
  type StrategyType,
  strategyTypeOrNull,
  type TradeSide,
  tradeSide,
} from "../strategyEnums";

export interface Report {
  readonly startMs: number;
  readonly endMs: number;
  readonly trades: number;
  readonly wins: number;
  readonly losses: number;
  readonly winRatePct: number | null;
  readonly averageWinPct: number | null;
  readonly averageLossPct: number | null;
  readonly averageWinR: number | null;
  readonly averageLossR: number | null;
  readonly expectancyR: number | null;
  readonly totalR: number;
  readonly net: number;
  readonly returnPct: number;
  /** None when the capital never had a peak to fall from. */
  readonly maxDrawdownPct: number | null;
  readonly fees: number;
  readonly funding: number;
  readonly averageRiskPct: number | null;
  readonly minRiskPct: number | null;
  readonly maxRiskPct: number | null;
}

const numberOrNull = orNull(number);

export function readReport(value: unknown): Report {
  const n = (name: string) => number(field(value, name));
  const maybe = (name: string) => numberOrNull(field(value, name));
  const risk = (name: string) => optionalField(value, name, numberOrNull, null);
  return {
    startMs: n("startMs"),
    endMs: n("endMs"),
    trades: n("trades"),
    wins: n("wins"),
    losses: n("losses"),
    winRatePct: maybe("winRatePct"),
    averageWinPct: maybe("averageWinPct"),
    averageLossPct: maybe("averageLossPct"),
    averageWinR: maybe("averageWinR"),
    averageLossR: maybe("averageLossR"),
    expectancyR: maybe("expectancyR"),
    totalR: n("totalR"),
    net: n("net"),
    returnPct: n("returnPct"),
    maxDrawdownPct: maybe("maxDrawdownPct"),
    fees: n("fees"),
    funding: n("funding"),
    averageRiskPct: risk("averageRiskPct"),
    minRiskPct: risk("minRiskPct"),
    maxRiskPct: risk("maxRiskPct"),
  };
}

const reportOrNull = orNull(readReport);

export interface Trade {
  readonly entryId: string;
  readonly side: TradeSide;
  readonly openedAt: number;
  readonly entryPrice: number;
  readonly stop: number;
  readonly target: number | null;
  readonly closedAt: number;
  readonly exitPrice: number;
  readonly exitReason: ExitReason;
  readonly net: number;
  readonly fees: number;
  readonly funding: number;
  readonly r: number;
  readonly returnPct: number;
  readonly riskPct: number | null;
  readonly capped: boolean;
}

export function readTrade(value: unknown): Trade {
  const n = (name: string) => number(field(value, name));
  return {
    entryId: text(field(value, "entryId")),
    side: tradeSide(field(value, "side")),
    openedAt: n("openedAt"),
    entryPrice: n("entryPrice"),
    stop: n("stop"),
    target: numberOrNull(field(value, "target")),
    closedAt: n("closedAt"),
    exitPrice: n("exitPrice"),
    exitReason: exitReason(field(value, "exitReason")),
    net: n("net"),
    fees: n("fees"),
    funding: n("funding"),
    r: n("r"),
    returnPct: n("returnPct"),
    riskPct: optionalField(value, "riskPct", numberOrNull, null),
    capped: flag(field(value, "capped")),
  };
}

export interface RunProgress {
  readonly phase: string;
  readonly share: number | null;
  readonly kept: number;
}

export interface RunSummary {
  readonly runId: string;
  readonly version: number;
  readonly createdAt: number;
  readonly finishedAt: number | null;
  readonly status: RunStatus;
  readonly error: string;
  readonly request: {
    readonly years: number;
    readonly capital: number;
    readonly verificationPct: number;
  };
  readonly overall: Report | null;
  readonly construction: Report | null;
  readonly verification: Report | null;
  readonly progress: RunProgress | null;
}

function readProgress(value: unknown): RunProgress {
  return {
    phase: text(field(value, "phase")),
    share: numberOrNull(field(value, "share")),
    kept: number(field(value, "kept")),
  };
}

export function readRunSummary(value: unknown): RunSummary {
  const request = field(value, "request");
  return {
    runId: text(field(value, "runId")),
    version: number(field(value, "version")),
    createdAt: number(field(value, "createdAt")),
    finishedAt: numberOrNull(field(value, "finishedAt")),
    status: runStatus(field(value, "status")),
    error: text(field(value, "error")),
    request: {
      years: number(field(request, "years")),
      capital: number(field(request, "capital")),
      verificationPct: number(field(request, "verificationPct")),
    },
    overall: optionalField(value, "overall", reportOrNull, null),
    construction: optionalField(value, "construction", reportOrNull, null),
    verification: optionalField(value, "verification", reportOrNull, null),
    progress: optionalField(value, "progress", readProgress, null),
  };
}

export interface RunResult {
  readonly startMs: number;
  readonly endMs: number;
  readonly candles: number;
  readonly timings: { readonly fillMs: number; readonly readMs: number; readonly replayMs: number };
  readonly sources: readonly {
    readonly interval: string;
    readonly source: CandleSource;
    readonly fromMs: number;
    readonly toMs: number;
    readonly count: number;
  }[];
  readonly overlap: readonly {
    readonly interval: string;
    readonly candles: number;
    readonly medianGapPct: number | null;
  }[];
  readonly fundingSources: readonly {
    readonly source: string;
    readonly fromMs: number;
    readonly toMs: number;
    readonly count: number;
  }[];
  readonly notes: readonly string[];
  readonly holes: readonly {
    readonly fromMs: number;
    readonly toMs: number;
    readonly candles: number;
  }[];
  readonly missingCandles: number;
  readonly skipped: readonly (readonly [reason: string, count: number])[];
  readonly strategyType: StrategyType | null;
  readonly judgmentsIgnored: number | null;
  readonly capital: number;
  readonly verificationFromMs: number | null;
  readonly overall: Report;
  readonly construction: Report | null;
  readonly verification: Report | null;
  readonly tradeCount: number;
  readonly trades: readonly Trade[];
  readonly equity: readonly (readonly [time: number, equity: number])[];
}

function readSkipped(value: unknown): [string, number][] {
  if (!isPlainObject(value)) throw unexpected("signaux écartés attendus");
  return Object.entries(value).map(([reason, count]) => [reason, number(count)]);
}

function readPair(value: unknown): [number, number] {
  const pair = array(value);
  if (pair.length !== 2) throw unexpected("paire attendue");
  return [number(pair[0]), number(pair[1])];
}

export function readRunResult(value: unknown): RunResult {
  object(value);
  const n = (name: string) => number(field(value, name));
  const timings = field(value, "timings");
  return {
    startMs: n("startMs"),
    endMs: n("endMs"),
    candles: n("candles"),
    timings: {
      fillMs: number(field(timings, "fillMs")),
      readMs: number(field(timings, "readMs")),
      replayMs: number(field(timings, "replayMs")),
    },
    sources: array(field(value, "sources")).map((item) => ({
      interval: text(field(item, "interval")),
      source: candleSource(field(item, "source")),
      fromMs: number(field(item, "fromMs")),
      toMs: number(field(item, "toMs")),
      count: number(field(item, "count")),
    })),
    overlap: array(field(value, "overlap")).map((item) => ({
      interval: text(field(item, "interval")),
      candles: number(field(item, "candles")),
      medianGapPct: numberOrNull(field(item, "medianGapPct")),
    })),
    fundingSources: array(field(value, "fundingSources")).map((item) => ({
      source: text(field(item, "source")),
      fromMs: number(field(item, "fromMs")),
      toMs: number(field(item, "toMs")),
      count: number(field(item, "count")),
    })),
    notes: listOf(text)(field(value, "notes")),
    holes: array(field(value, "holes")).map((item) => ({
      fromMs: number(field(item, "fromMs")),
      toMs: number(field(item, "toMs")),
      candles: number(field(item, "candles")),
    })),
    missingCandles: n("missingCandles"),
    skipped: readSkipped(field(value, "skipped")),
    strategyType: optionalField(value, "strategyType", strategyTypeOrNull, null),
    judgmentsIgnored: optionalField(value, "judgmentsIgnored", numberOrNull, null),
    capital: n("capital"),
    verificationFromMs: numberOrNull(field(value, "verificationFromMs")),
    overall: readReport(field(value, "overall")),
    construction: reportOrNull(field(value, "construction")),
    verification: reportOrNull(field(value, "verification")),
    tradeCount: n("tradeCount"),
    trades: listOf(readTrade)(field(value, "trades")),
    equity: listOf(readPair)(field(value, "equity")),
  };
}

export interface Run extends RunSummary {
  readonly description: readonly string[];
  readonly result: RunResult | null;
}

/** A backtest read alone: its figures are those of its result, none while it has none. */
export function readRun(value: unknown): Run {
  const summary = readRunSummary(value);
  const result = orNull(readRunResult)(field(value, "result"));
  return {
    ...summary,
    description: listOf(text)(field(value, "description")),
    result,
    overall: result?.overall ?? null,
    construction: result?.construction ?? null,
    verification: result?.verification ?? null,
  };
}
