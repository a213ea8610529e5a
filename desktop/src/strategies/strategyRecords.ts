import { field, number, text } from "../foundation/readers";
import { listOf, object, optionalField, orNull } from "../foundation/recordReaders";
import { type RunSummary, readRunSummary } from "./backtests/runRecords";
import {
  type StrategyStatus,
  type StrategyType,
  strategyStatus,
  strategyTypeOrNull,
  type VersionStatus,
  versionStatus,
} from "./strategyEnums";

export interface RulesTemplate {
  readonly id: string;
  readonly name: string;
  readonly description: string;
  readonly market: string;
  readonly timeframe: string;
  readonly lines: readonly string[];
}

export interface StrategySummary {
  readonly strategyId: string;
  readonly name: string;
  readonly market: string;
  readonly timeframe: string;
  readonly latestVersion: number;
  readonly status: StrategyStatus;
  readonly updatedAt: number;
  readonly versionCount: number;
  readonly strategyType: StrategyType | null;
  readonly runCount: number;
  readonly lastRunAt: number | null;
}

export interface VersionInfo {
  readonly version: number;
  readonly status: VersionStatus;
  readonly updatedAt: number;
  readonly lockedAt: number | null;
  readonly changeNote: string;
  readonly fingerprint: string | null;
}

export interface StrategyDetail {
  readonly strategyId: string;
  readonly version: number;
  readonly status: VersionStatus;
  readonly fingerprint: string;
  readonly name: string;
  readonly market: string;
  readonly timeframe: string;
  readonly description: string;
  /** The rules object exactly as the engine gave it; never edited here. */
  readonly rules: Readonly<Record<string, unknown>>;
  readonly lines: readonly string[];
  readonly strategyType: StrategyType | null;
  readonly intervals: readonly string[];
  readonly versions: readonly VersionInfo[];
  readonly runs: readonly RunSummary[];
  readonly periods: readonly number[];
  readonly defaultYears: number;
}

export interface TrashedStrategy {
  readonly strategyId: string;
  readonly name: string;
  readonly deletedAt: number;
  readonly purgeAt: number;
  readonly versionCount: number;
}

const texts = listOf(text);
const numberOrNull = orNull(number);

export function readRulesTemplate(value: unknown): RulesTemplate {
  return {
    id: text(field(value, "id")),
    name: text(field(value, "name")),
    description: text(field(value, "description")),
    market: text(field(value, "market")),
    timeframe: text(field(value, "timeframe")),
    lines: texts(field(value, "lines")),
  };
}

export function readStrategySummary(value: unknown): StrategySummary {
  return {
    strategyId: text(field(value, "strategyId")),
    name: text(field(value, "name")),
    market: text(field(value, "market")),
    timeframe: text(field(value, "timeframe")),
    latestVersion: number(field(value, "latestVersion")),
    status: strategyStatus(field(value, "status")),
    updatedAt: number(field(value, "updatedAt")),
    versionCount: number(field(value, "versionCount")),
    strategyType: strategyTypeOrNull(field(value, "strategyType")),
    runCount: optionalField(value, "runCount", number, 0),
    lastRunAt: optionalField(value, "lastRunAt", numberOrNull, null),
  };
}

export function readVersionInfo(value: unknown): VersionInfo {
  return {
    version: number(field(value, "version")),
    status: versionStatus(field(value, "status")),
    updatedAt: number(field(value, "updatedAt")),
    lockedAt: numberOrNull(field(value, "lockedAt")),
    changeNote: text(field(value, "changeNote")),
    fingerprint: orNull(text)(field(value, "fingerprint")),
  };
}

export function readStrategyDetail(value: unknown): StrategyDetail {
  const rules = object(field(value, "strategy"));
  const description = rules.description;
  return {
    strategyId: text(field(value, "strategyId")),
    version: number(field(value, "version")),
    status: versionStatus(field(value, "status")),
    fingerprint: text(field(value, "fingerprint")),
    name: text(field(rules, "name")),
    market: text(field(rules, "market")),
    timeframe: text(field(rules, "timeframe")),
    description: typeof description === "string" ? description : "",
    rules,
    lines: texts(field(value, "lines")),
    strategyType: strategyTypeOrNull(field(value, "strategyType")),
    intervals: texts(field(value, "intervals")),
    versions: listOf(readVersionInfo)(field(value, "versions")),
    runs: listOf(readRunSummary)(field(value, "runs")),
    periods: listOf(number)(field(value, "periods")),
    defaultYears: number(field(value, "defaultYears")),
  };
}

export function readTrashedStrategy(value: unknown): TrashedStrategy {
  return {
    strategyId: text(field(value, "strategyId")),
    name: text(field(value, "name")),
    deletedAt: number(field(value, "deletedAt")),
    purgeAt: number(field(value, "purgeAt")),
    versionCount: number(field(value, "versionCount")),
  };
}
