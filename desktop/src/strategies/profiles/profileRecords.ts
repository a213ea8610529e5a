import {
  array,
  field,
  flag,
  isPlainObject,
  number,
  oneOf,
  text,
  unexpected,
} from "../../foundation/readers";
import { integer, listOf, object, orNull } from "../../foundation/recordReaders";

// The old profiles' records, read field by field; one bad value rejects the whole answer.

export const INTERVALS = ["1m", "5m", "15m", "1h", "4h", "1d"] as const;
export type Interval = (typeof INTERVALS)[number];
export const DECISION_INTERVALS = ["5m", "15m", "1h", "4h", "1d"] as const;
export type DecisionInterval = (typeof DECISION_INTERVALS)[number];
export const DIRECTIONS = ["long", "short", "both"] as const;
export const RULE_KINDS = [
  "entry_long",
  "entry_short",
  "exit",
  "invalidation",
  "avoid",
  "other",
] as const;
export type RuleKind = (typeof RULE_KINDS)[number];
export const RULE_STATUSES = ["proposed", "validated"] as const;
export const ORIGINS = ["trader", "ai", "test"] as const;
export const ACTIONS = ["long", "short", "none", "exit"] as const;
export const INDICATOR_KINDS = [
  "sma",
  "ema",
  "rsi",
  "atr",
  "bollinger",
  "macd",
  "donchian",
  "volume_sma",
] as const;
export type IndicatorKind = (typeof INDICATOR_KINDS)[number];
export const DECISIONS = ["long", "short", "none"] as const;
export type Entry = (typeof DECISIONS)[number];
export const AI_TASKS = ["questions", "rules", "triggers"] as const;
export type AiTask = (typeof AI_TASKS)[number];
export const VERSION_STATUSES = ["draft", "locked"] as const;
export type VersionStatus = (typeof VERSION_STATUSES)[number];
export const BACKTEST_STATES = ["running", "done", "incomplete"] as const;
export const EXIT_REASONS = ["stop", "target", "ai", "end"] as const;

export interface ProfileSummary {
  readonly id: string;
  readonly name: string;
  readonly latestVersion: number;
  readonly status: VersionStatus;
  readonly updatedAt: number;
  readonly versionCount: number;
}

export interface Rule {
  id: string;
  kind: RuleKind;
  text: string;
  status: (typeof RULE_STATUSES)[number];
  origin: (typeof ORIGINS)[number];
  replaces: string | null;
  source: string;
}

export type Indicator =
  | { kind: "bollinger"; interval: Interval; period: number; stddev: number }
  | { kind: "macd"; interval: Interval; fast: number; slow: number; signal: number }
  | { kind: Exclude<IndicatorKind, "bollinger" | "macd">; interval: Interval; period: number };

export interface Example {
  market: string;
  interval: Interval;
  time: number;
  action: (typeof ACTIONS)[number];
  note: string;
  ruleIds: string[];
}

export interface Clarification {
  question: string;
  answer: string;
  askedBy: "ai" | "trader";
}

/** A trigger's conditions are kept as the service wrote them: the editor shows their texts. */
export interface Trigger {
  id: string;
  side: "long" | "short";
  ruleIds: string[];
  conditions: Record<string, unknown>[];
  status: (typeof RULE_STATUSES)[number];
  note: string;
}

export interface Session {
  days: number[];
  start: string;
  end: string;
}

export interface ProfileContent {
  name: string;
  frame: {
    markets: string[];
    intervals: Interval[];
    decisionInterval: DecisionInterval;
    directions: (typeof DIRECTIONS)[number];
    sessions: Session[];
    riskPerTradePct: number;
    maxLeverage: number;
    maxOpenPositions: number;
    maxDailyLossPct: number;
    takeProfitRequired: boolean;
  };
  guide: {
    summary: string;
    rules: Rule[];
    indicators: Indicator[];
    useFunding: boolean;
    examples: Example[];
    clarifications: Clarification[];
    triggers: Trigger[];
  };
}

export interface Check {
  readonly id: string;
  readonly label: string;
  readonly ok: boolean;
}

export interface VersionEntry {
  readonly version: number;
  readonly status: VersionStatus;
  readonly updatedAt: number;
  readonly lockedAt: number | null;
  readonly changeNote: string;
  readonly fingerprint: string | null;
}

export interface ProfileDetail {
  readonly profile: {
    readonly profileId: string;
    readonly version: number;
    readonly status: VersionStatus;
    readonly createdAt: number;
    readonly updatedAt: number;
    readonly lockedAt: number | null;
    readonly basedOn: number | null;
    readonly changeNote: string;
    readonly fingerprint: string | null;
    readonly content: ProfileContent;
  };
  readonly fingerprint: string;
  readonly readiness: Check[];
  readonly passedFingerprints: string[];
  readonly backtestedFingerprints: string[];
  readonly versions: VersionEntry[];
  readonly aiUsage: {
    readonly calls: number;
    readonly failures: number;
    readonly costUsd: number;
    readonly inputTokens: number;
    readonly outputTokens: number;
    readonly durationMs: number;
  };
}

export interface AiResult {
  readonly task: AiTask;
  readonly addedQuestions: number;
  readonly addedRules: number;
  readonly addedTriggers: number;
  readonly returnedQuestions: number;
  readonly returnedRules: number;
  readonly returnedTriggers: number;
  readonly untranslatable: string[];
  readonly model: string;
  readonly usage: {
    inputTokens: number;
    cachedTokens: number;
    outputTokens: number;
    thoughtTokens: number;
  };
  readonly costUsd: number;
  readonly durationMs: number;
  readonly sent: { instructions: string; profile: string };
}

export interface Issue {
  readonly path: string;
  readonly message: string;
}

export interface ValidationResult {
  readonly issues: Issue[];
  readonly readiness: Check[] | null;
  readonly aiView: { text: string; validatedRules: number; excludedRules: number } | null;
  readonly fingerprint: string | null;
  readonly triggerTexts: Record<string, string>;
  readonly triggers: { apply: boolean; uncoveredRules: string[] } | null;
}

export interface SnapshotLine {
  readonly key: string;
  readonly label: string;
  readonly overlay: boolean;
  readonly group: string;
  readonly values: (number | null)[];
}

export interface SnapshotSeries {
  readonly interval: Interval;
  readonly candles: { t: number; o: number; h: number; l: number; c: number; v: number }[];
  readonly lines: SnapshotLine[];
  readonly warming: string[];
  readonly gaps: number;
}

export interface MarketSnapshot {
  readonly market: string;
  readonly at: number;
  readonly atLabel: string;
  readonly price: string;
  readonly priceInterval: Interval;
  readonly fundingRead: boolean;
  readonly funding: { time: number; ratePct: string } | null;
  readonly series: SnapshotSeries[];
  readonly text: string;
}

export interface Decision {
  entry: Entry;
  stopPrice: number | null;
  targetPrice: number | null;
  exitLong: boolean;
  exitShort: boolean;
  rulesCited: string[];
  justification: string;
}

export interface AiAnswer {
  readonly model: string;
  readonly decision: Decision;
  readonly refusals: string[];
  readonly effectiveEntry: Entry;
}

export interface Situation {
  readonly number: number;
  readonly market: string;
  readonly atLabel: string;
  readonly price: string;
  readonly trader: Decision | null;
  /** Only once the trial is revealed. */
  readonly revealed: {
    readonly at: number;
    readonly kind: "random" | "move";
    readonly ai: AiAnswer[];
    readonly result: { majority: Entry | null; agrees: boolean; consistent: boolean } | null;
    readonly explanation: string;
    readonly exampleAdded: boolean;
  } | null;
}

export interface TrialScore {
  readonly situations: number;
  readonly agreements: number;
  readonly consistent: number;
  readonly refused: number;
  readonly byCase: Record<Entry, { situations: number; agreements: number }>;
}

export interface Trial {
  readonly trialId: string;
  readonly profileId: string;
  readonly version: number;
  readonly fingerprint: string;
  readonly createdAt: number;
  readonly size: number;
  readonly traderAnswered: number;
  readonly traderDone: boolean;
  readonly aiAnswered: number;
  readonly aiExpected: number;
  readonly aiDone: boolean;
  readonly aiRunning: boolean;
  readonly aiFailures: number;
  readonly lastAiError: string;
  readonly aiCostUsd: number;
  readonly aiDurationMs: number;
  readonly revealed: boolean;
  readonly content: ProfileContent;
  readonly situations: Situation[];
  readonly score: TrialScore | null;
}

export interface TrialListEntry {
  readonly trialId: string;
  readonly version: number;
  readonly fingerprint: string;
  readonly current: boolean;
  readonly createdAt: number;
  readonly size: number;
  readonly revealed: boolean;
  readonly agreements: number | null;
  readonly consistent: number | null;
}

export interface Trade {
  readonly market: string;
  readonly side: "long" | "short";
  readonly openedAt: number;
  readonly openedLabel: string;
  readonly entryPrice: string;
  readonly size: string;
  readonly stop: string;
  readonly target: string | null;
  readonly closedAt: number;
  readonly closedLabel: string;
  readonly exitPrice: string;
  readonly exitReason: (typeof EXIT_REASONS)[number];
  readonly grossUsd: string;
  readonly feesUsd: string;
  readonly fundingUsd: string;
  readonly netUsd: string;
  readonly rulesCited: string[];
  readonly justification: string;
}

export interface PassReport {
  readonly number: number;
  readonly netUsd: string;
  readonly netPct: string;
  readonly grossUsd: string;
  readonly feesUsd: string;
  readonly fundingUsd: string;
  readonly maxDrawdownPct: string;
  readonly tradeCount: number;
  readonly wins: number;
  readonly losses: number;
  readonly asked: number;
  readonly missing: number;
  readonly refused: { market: string; at: number; reasons: string[] }[];
  readonly skipped: Record<string, number>;
  readonly trades: Trade[];
  readonly equity: [number, string][];
  readonly capital: string;
  readonly complete: boolean;
}

export interface BacktestSummary {
  readonly backtestId: string;
  readonly profileId: string;
  readonly version: number;
  readonly fingerprint: string;
  readonly createdAt: number;
  readonly startMs: number;
  readonly endMs: number;
  readonly days: number;
  readonly passes: number;
  readonly status: (typeof BACKTEST_STATES)[number];
  readonly running: boolean;
}

export interface AiBacktest extends BacktestSummary {
  readonly startLabel: string;
  readonly endLabel: string;
  readonly finishedAt: number | null;
  readonly lastError: string;
  readonly obtained: number;
  readonly failed: number;
  readonly expectedUpFront: number;
  readonly triggers: boolean;
  readonly costUsd: number;
  readonly aiDurationMs: number;
  readonly models: string[];
  readonly settings: { capital: string; feeRate: string; slippage: string };
  readonly passReports: PassReport[];
  readonly consistency: { shared: number; identical: number } | null;
}

export interface BacktestList {
  readonly fingerprint: string;
  readonly periods: { days: number; decisions: number | null; unavailable: string | null }[];
  readonly defaultDays: number;
  readonly triggers: boolean;
  readonly averageCostUsd: number | null;
  readonly measuredCalls: number;
  readonly backtests: (BacktestSummary & { current: boolean })[];
}

export interface Estimate {
  readonly days: number;
  readonly decisions: number;
  readonly instants: number;
  readonly triggers: number;
}

export interface PassDecision {
  readonly market: string;
  readonly at: number;
  readonly atLabel: string;
  readonly decision: Decision | null;
  readonly model: string;
  readonly costUsd: number;
  readonly durationMs: number;
  readonly error: string;
}

// --- readers ---------------------------------------------------------------------------------

const texts = listOf(text);
const numbers = listOf(number);
const nullableNumber = orNull(number);
const nullableText = orNull(text);

/** A signed decimal text ("-12.50"), as money travels. */
export function signedDecimal(value: unknown): string {
  if (typeof value !== "string" || !/^-?\d+(\.\d+)?$/.test(value)) {
    throw unexpected("nombre décimal attendu");
  }
  return value;
}

export function readProfileSummary(value: unknown): ProfileSummary {
  return {
    id: text(field(value, "id")),
    name: text(field(value, "name")),
    latestVersion: integer(field(value, "latestVersion")),
    status: oneOf(field(value, "status"), VERSION_STATUSES, "statut de version inconnu"),
    updatedAt: number(field(value, "updatedAt")),
    versionCount: integer(field(value, "versionCount")),
  };
}

function readRule(value: unknown): Rule {
  return {
    id: text(field(value, "id")),
    kind: oneOf(field(value, "kind"), RULE_KINDS, "genre de règle inconnu"),
    text: text(field(value, "text")),
    status: oneOf(field(value, "status"), RULE_STATUSES, "statut de règle inconnu"),
    origin: oneOf(field(value, "origin"), ORIGINS, "origine de règle inconnue"),
    replaces: nullableText(field(value, "replaces")),
    source: text(field(value, "source")),
  };
}

function readIndicator(value: unknown): Indicator {
  const kind = oneOf(field(value, "kind"), INDICATOR_KINDS, "indicateur inconnu");
  const interval = oneOf(field(value, "interval"), INTERVALS, "intervalle inconnu");
  if (kind === "bollinger") {
    return {
      kind,
      interval,
      period: integer(field(value, "period")),
      stddev: number(field(value, "stddev")),
    };
  }
  if (kind === "macd") {
    return {
      kind,
      interval,
      fast: integer(field(value, "fast")),
      slow: integer(field(value, "slow")),
      signal: integer(field(value, "signal")),
    };
  }
  return { kind, interval, period: integer(field(value, "period")) };
}

export function readContent(value: unknown): ProfileContent {
  const frame = field(value, "frame");
  const guide = field(value, "guide");
  return {
    name: text(field(value, "name")),
    frame: {
      markets: texts(field(frame, "markets")),
      intervals: listOf((v) => oneOf(v, INTERVALS, "intervalle inconnu"))(
        field(frame, "intervals"),
      ),
      decisionInterval: oneOf(
        field(frame, "decisionInterval"),
        DECISION_INTERVALS,
        "intervalle de décision inconnu",
      ),
      directions: oneOf(field(frame, "directions"), DIRECTIONS, "sens inconnu"),
      sessions: listOf((s) => ({
        days: numbers(field(s, "days")),
        start: text(field(s, "start")),
        end: text(field(s, "end")),
      }))(field(frame, "sessions")),
      riskPerTradePct: number(field(frame, "riskPerTradePct")),
      maxLeverage: number(field(frame, "maxLeverage")),
      maxOpenPositions: number(field(frame, "maxOpenPositions")),
      maxDailyLossPct: number(field(frame, "maxDailyLossPct")),
      takeProfitRequired: flag(field(frame, "takeProfitRequired")),
    },
    guide: {
      summary: text(field(guide, "summary")),
      rules: listOf(readRule)(field(guide, "rules")),
      indicators: listOf(readIndicator)(field(guide, "indicators")),
      useFunding: flag(field(guide, "useFunding")),
      examples: listOf((e) => ({
        market: text(field(e, "market")),
        interval: oneOf(field(e, "interval"), INTERVALS, "intervalle inconnu"),
        time: number(field(e, "time")),
        action: oneOf(field(e, "action"), ACTIONS, "action inconnue"),
        note: text(field(e, "note")),
        ruleIds: texts(field(e, "ruleIds")),
      }))(field(guide, "examples")),
      clarifications: listOf((c) => ({
        question: text(field(c, "question")),
        answer: text(field(c, "answer")),
        askedBy: oneOf(field(c, "askedBy"), ["ai", "trader"] as const, "auteur inconnu"),
      }))(field(guide, "clarifications")),
      triggers: listOf((t) => ({
        id: text(field(t, "id")),
        side: oneOf(field(t, "side"), ["long", "short"] as const, "sens inconnu"),
        ruleIds: texts(field(t, "ruleIds")),
        conditions: listOf(object)(field(t, "conditions")),
        status: oneOf(field(t, "status"), RULE_STATUSES, "statut inconnu"),
        note: text(field(t, "note")),
      }))(field(guide, "triggers")),
    },
  };
}

const readCheck = (v: unknown): Check => ({
  id: text(field(v, "id")),
  label: text(field(v, "label")),
  ok: flag(field(v, "ok")),
});
export const readChecks = listOf(readCheck);

export function readProfileDetail(value: unknown): ProfileDetail {
  const p = field(value, "profile");
  const usage = field(value, "aiUsage");
  return {
    profile: {
      profileId: text(field(p, "profileId")),
      version: integer(field(p, "version")),
      status: oneOf(field(p, "status"), VERSION_STATUSES, "statut de version inconnu"),
      createdAt: number(field(p, "createdAt")),
      updatedAt: number(field(p, "updatedAt")),
      lockedAt: nullableNumber(field(p, "lockedAt")),
      basedOn: nullableNumber(field(p, "basedOn")),
      changeNote: text(field(p, "changeNote")),
      fingerprint: nullableText(field(p, "fingerprint")),
      content: readContent(field(p, "content")),
    },
    fingerprint: text(field(value, "fingerprint")),
    readiness: readChecks(field(value, "readiness")),
    passedFingerprints: texts(field(value, "passedFingerprints")),
    backtestedFingerprints: texts(field(value, "backtestedFingerprints")),
    versions: listOf((v) => ({
      version: integer(field(v, "version")),
      status: oneOf(field(v, "status"), VERSION_STATUSES, "statut de version inconnu"),
      updatedAt: number(field(v, "updatedAt")),
      lockedAt: nullableNumber(field(v, "lockedAt")),
      changeNote: text(field(v, "changeNote")),
      fingerprint: nullableText(field(v, "fingerprint")),
    }))(field(value, "versions")),
    aiUsage: {
      calls: number(field(usage, "calls")),
      failures: number(field(usage, "failures")),
      costUsd: number(field(usage, "costUsd")),
      inputTokens: number(field(usage, "inputTokens")),
      outputTokens: number(field(usage, "outputTokens")),
      durationMs: number(field(usage, "durationMs")),
    },
  };
}

export function readAiResult(value: unknown): AiResult {
  const usage = field(value, "usage");
  const sent = field(value, "sent");
  return {
    task: oneOf(field(value, "task"), AI_TASKS, "étape inconnue"),
    addedQuestions: number(field(value, "addedQuestions")),
    addedRules: number(field(value, "addedRules")),
    addedTriggers: number(field(value, "addedTriggers")),
    returnedQuestions: number(field(value, "returnedQuestions")),
    returnedRules: number(field(value, "returnedRules")),
    returnedTriggers: number(field(value, "returnedTriggers")),
    untranslatable: texts(field(value, "untranslatable")),
    model: text(field(value, "model")),
    usage: {
      inputTokens: number(field(usage, "inputTokens")),
      cachedTokens: number(field(usage, "cachedTokens")),
      outputTokens: number(field(usage, "outputTokens")),
      thoughtTokens: number(field(usage, "thoughtTokens")),
    },
    costUsd: number(field(value, "costUsd")),
    durationMs: number(field(value, "durationMs")),
    sent: {
      instructions: text(field(sent, "instructions")),
      profile: text(field(sent, "profile")),
    },
  };
}

const readIssue = (v: unknown): Issue => ({
  path: text(field(v, "path")),
  message: text(field(v, "message")),
});

export function readValidation(value: unknown): ValidationResult {
  const view = field(value, "aiView");
  const triggers = field(value, "triggers");
  const triggerTexts: Record<string, string> = {};
  for (const [id, t] of Object.entries(object(field(value, "triggerTexts"))))
    triggerTexts[id] = text(t);
  return {
    issues: listOf(readIssue)(field(value, "issues")),
    readiness: orNull(readChecks)(field(value, "readiness")),
    aiView:
      view === null
        ? null
        : {
            text: text(field(view, "text")),
            validatedRules: number(field(view, "validatedRules")),
            excludedRules: number(field(view, "excludedRules")),
          },
    fingerprint: nullableText(field(value, "fingerprint")),
    triggerTexts,
    triggers:
      triggers === null
        ? null
        : {
            apply: flag(field(triggers, "apply")),
            uncoveredRules: texts(field(triggers, "uncoveredRules")),
          },
  };
}

export function readSnapshot(value: unknown): MarketSnapshot {
  const funding = field(value, "funding");
  return {
    market: text(field(value, "market")),
    at: number(field(value, "at")),
    atLabel: text(field(value, "atLabel")),
    price: signedDecimal(field(value, "price")),
    priceInterval: oneOf(field(value, "priceInterval"), INTERVALS, "intervalle inconnu"),
    fundingRead: flag(field(value, "fundingRead")),
    funding:
      funding === null
        ? null
        : {
            time: number(field(funding, "time")),
            ratePct: signedDecimal(field(funding, "ratePct")),
          },
    series: listOf((s) => ({
      interval: oneOf(field(s, "interval"), INTERVALS, "intervalle inconnu"),
      candles: listOf((c) => ({
        t: number(field(c, "t")),
        o: number(field(c, "o")),
        h: number(field(c, "h")),
        l: number(field(c, "l")),
        c: number(field(c, "c")),
        v: number(field(c, "v")),
      }))(field(s, "candles")),
      lines: listOf((l) => ({
        key: text(field(l, "key")),
        label: text(field(l, "label")),
        overlay: flag(field(l, "overlay")),
        group: text(field(l, "group")),
        values: listOf(nullableNumber)(field(l, "values")),
      }))(field(s, "lines")),
      warming: texts(field(s, "warming")),
      gaps: number(field(s, "gaps")),
    }))(field(value, "series")),
    text: text(field(value, "text")),
  };
}

export function readDecision(value: unknown): Decision {
  return {
    entry: oneOf(field(value, "entry"), DECISIONS, "décision inconnue"),
    stopPrice: nullableNumber(field(value, "stopPrice")),
    targetPrice: nullableNumber(field(value, "targetPrice")),
    exitLong: flag(field(value, "exitLong")),
    exitShort: flag(field(value, "exitShort")),
    rulesCited: texts(field(value, "rulesCited")),
    justification: text(field(value, "justification")),
  };
}

function readSituation(value: unknown): Situation {
  const revealed = isPlainObject(value) && Object.hasOwn(value, "ai");
  const result = revealed ? field(value, "result") : null;
  return {
    number: integer(field(value, "number")),
    market: text(field(value, "market")),
    atLabel: text(field(value, "atLabel")),
    price: signedDecimal(field(value, "price")),
    trader: orNull(readDecision)(field(value, "trader")),
    revealed: revealed
      ? {
          at: number(field(value, "at")),
          kind: oneOf(field(value, "kind"), ["random", "move"] as const, "tirage inconnu"),
          ai: listOf((a) => ({
            model: text(field(a, "model")),
            decision: readDecision(field(a, "decision")),
            refusals: texts(field(a, "refusals")),
            effectiveEntry: oneOf(field(a, "effectiveEntry"), DECISIONS, "décision inconnue"),
          }))(field(value, "ai")),
          result:
            result === null
              ? null
              : {
                  majority: orNull((v) => oneOf(v, DECISIONS, "décision inconnue"))(
                    field(result, "majority"),
                  ),
                  agrees: flag(field(result, "agrees")),
                  consistent: flag(field(result, "consistent")),
                },
          explanation: text(field(value, "explanation")),
          exampleAdded: flag(field(value, "exampleAdded")),
        }
      : null,
  };
}

export function readTrial(value: unknown): Trial {
  const score = field(value, "score");
  const revealed = flag(field(value, "revealed"));
  const situations = listOf(readSituation)(field(value, "situations"));
  if (!revealed && situations.some((s) => s.revealed !== null))
    throw unexpected("épreuve dévoilée trop tôt");
  const byCase = (v: unknown) => ({
    situations: number(field(v, "situations")),
    agreements: number(field(v, "agreements")),
  });
  return {
    trialId: text(field(value, "trialId")),
    profileId: text(field(value, "profileId")),
    version: integer(field(value, "version")),
    fingerprint: text(field(value, "fingerprint")),
    createdAt: number(field(value, "createdAt")),
    size: integer(field(value, "size")),
    traderAnswered: number(field(value, "traderAnswered")),
    traderDone: flag(field(value, "traderDone")),
    aiAnswered: number(field(value, "aiAnswered")),
    aiExpected: number(field(value, "aiExpected")),
    aiDone: flag(field(value, "aiDone")),
    aiRunning: flag(field(value, "aiRunning")),
    aiFailures: number(field(value, "aiFailures")),
    lastAiError: text(field(value, "lastAiError")),
    aiCostUsd: number(field(value, "aiCostUsd")),
    aiDurationMs: number(field(value, "aiDurationMs")),
    revealed,
    content: readContent(field(value, "content")),
    situations,
    score:
      score === null
        ? null
        : {
            situations: number(field(score, "situations")),
            agreements: number(field(score, "agreements")),
            consistent: number(field(score, "consistent")),
            refused: number(field(score, "refused")),
            byCase: {
              long: byCase(field(field(score, "byCase"), "long")),
              short: byCase(field(field(score, "byCase"), "short")),
              none: byCase(field(field(score, "byCase"), "none")),
            },
          },
  };
}

export function readTrialList(value: unknown) {
  return {
    fingerprint: text(field(value, "fingerprint")),
    current: orNull(readTrial)(field(value, "current")),
    trials: listOf(
      (t): TrialListEntry => ({
        trialId: text(field(t, "trialId")),
        version: integer(field(t, "version")),
        fingerprint: text(field(t, "fingerprint")),
        current: flag(field(t, "current")),
        createdAt: number(field(t, "createdAt")),
        size: number(field(t, "size")),
        revealed: flag(field(t, "revealed")),
        agreements: nullableNumber(field(t, "agreements")),
        consistent: nullableNumber(field(t, "consistent")),
      }),
    )(field(value, "trials")),
  };
}

function readSummary(value: unknown): BacktestSummary {
  return {
    backtestId: text(field(value, "backtestId")),
    profileId: text(field(value, "profileId")),
    version: integer(field(value, "version")),
    fingerprint: text(field(value, "fingerprint")),
    createdAt: number(field(value, "createdAt")),
    startMs: number(field(value, "startMs")),
    endMs: number(field(value, "endMs")),
    days: number(field(value, "days")),
    passes: number(field(value, "passes")),
    status: oneOf(field(value, "status"), BACKTEST_STATES, "état de backtest inconnu"),
    running: flag(field(value, "running")),
  };
}

function readTrade(value: unknown): Trade {
  return {
    market: text(field(value, "market")),
    side: oneOf(field(value, "side"), ["long", "short"] as const, "sens inconnu"),
    openedAt: number(field(value, "openedAt")),
    openedLabel: text(field(value, "openedLabel")),
    entryPrice: signedDecimal(field(value, "entryPrice")),
    size: signedDecimal(field(value, "size")),
    stop: signedDecimal(field(value, "stop")),
    target: orNull(signedDecimal)(field(value, "target")),
    closedAt: number(field(value, "closedAt")),
    closedLabel: text(field(value, "closedLabel")),
    exitPrice: signedDecimal(field(value, "exitPrice")),
    exitReason: oneOf(field(value, "exitReason"), EXIT_REASONS, "raison de sortie inconnue"),
    grossUsd: signedDecimal(field(value, "grossUsd")),
    feesUsd: signedDecimal(field(value, "feesUsd")),
    fundingUsd: signedDecimal(field(value, "fundingUsd")),
    netUsd: signedDecimal(field(value, "netUsd")),
    rulesCited: texts(field(value, "rulesCited")),
    justification: text(field(value, "justification")),
  };
}

function readPassReport(value: unknown): PassReport {
  const skipped: Record<string, number> = {};
  for (const [reason, n] of Object.entries(object(field(value, "skipped"))))
    skipped[reason] = number(n);
  return {
    number: integer(field(value, "number")),
    netUsd: signedDecimal(field(value, "netUsd")),
    netPct: signedDecimal(field(value, "netPct")),
    grossUsd: signedDecimal(field(value, "grossUsd")),
    feesUsd: signedDecimal(field(value, "feesUsd")),
    fundingUsd: signedDecimal(field(value, "fundingUsd")),
    maxDrawdownPct: signedDecimal(field(value, "maxDrawdownPct")),
    tradeCount: number(field(value, "tradeCount")),
    wins: number(field(value, "wins")),
    losses: number(field(value, "losses")),
    asked: number(field(value, "asked")),
    missing: number(field(value, "missing")),
    refused: listOf((r) => ({
      market: text(field(r, "market")),
      at: number(field(r, "at")),
      reasons: texts(field(r, "reasons")),
    }))(field(value, "refused")),
    skipped,
    trades: listOf(readTrade)(field(value, "trades")),
    equity: listOf((p): [number, string] => {
      const pair = array(p);
      if (pair.length !== 2) throw unexpected("point de capital attendu");
      return [number(pair[0]), signedDecimal(pair[1])];
    })(field(value, "equity")),
    capital: signedDecimal(field(value, "capital")),
    complete: flag(field(value, "complete")),
  };
}

export function readBacktest(value: unknown): AiBacktest {
  const settings = field(value, "settings");
  const consistency = field(value, "consistency");
  return {
    ...readSummary(value),
    startLabel: text(field(value, "startLabel")),
    endLabel: text(field(value, "endLabel")),
    finishedAt: nullableNumber(field(value, "finishedAt")),
    lastError: text(field(value, "lastError")),
    obtained: number(field(value, "obtained")),
    failed: number(field(value, "failed")),
    expectedUpFront: number(field(value, "expectedUpFront")),
    triggers: flag(field(value, "triggers")),
    costUsd: number(field(value, "costUsd")),
    aiDurationMs: number(field(value, "aiDurationMs")),
    models: texts(field(value, "models")),
    settings: {
      capital: signedDecimal(field(settings, "capital")),
      feeRate: signedDecimal(field(settings, "feeRate")),
      slippage: signedDecimal(field(settings, "slippage")),
    },
    passReports: listOf(readPassReport)(field(value, "passReports")),
    consistency:
      consistency === null
        ? null
        : {
            shared: number(field(consistency, "shared")),
            identical: number(field(consistency, "identical")),
          },
  };
}

export function readBacktestList(value: unknown): BacktestList {
  return {
    fingerprint: text(field(value, "fingerprint")),
    periods: listOf((p) => ({
      days: number(field(p, "days")),
      decisions: nullableNumber(field(p, "decisions")),
      unavailable: nullableText(field(p, "unavailable")),
    }))(field(value, "periods")),
    defaultDays: number(field(value, "defaultDays")),
    triggers: flag(field(value, "triggers")),
    averageCostUsd: nullableNumber(field(value, "averageCostUsd")),
    measuredCalls: number(field(value, "measuredCalls")),
    backtests: listOf((b) => ({ ...readSummary(b), current: flag(field(b, "current")) }))(
      field(value, "backtests"),
    ),
  };
}

export function readEstimate(value: unknown): Estimate {
  return {
    days: number(field(value, "days")),
    decisions: number(field(value, "decisions")),
    instants: number(field(value, "instants")),
    triggers: number(field(value, "triggers")),
  };
}

export function readPassDecision(value: unknown): PassDecision {
  return {
    market: text(field(value, "market")),
    at: number(field(value, "at")),
    atLabel: text(field(value, "atLabel")),
    decision: orNull(readDecision)(field(value, "decision")),
    model: text(field(value, "model")),
    costUsd: number(field(value, "costUsd")),
    durationMs: number(field(value, "durationMs")),
    error: text(field(value, "error")),
  };
}
