import { dayMonthShortYear } from "../kit/formats/dayTime";
import type { StrategyDetail, StrategySummary } from "./strategyRecords";

export type StrategyState = "empty" | "live" | "draft" | "locked" | "backtested";

type StateInput = Pick<StrategySummary, "status" | "runCount">;

/** The state shown for a strategy; `live` only where the caller knows a live run is running. */
export function strategyState(summary: StateInput, running = false): StrategyState {
  if (summary.status === "empty") return "empty";
  if (running) return "live";
  if (summary.status === "draft") return "draft";
  return summary.runCount > 0 ? "backtested" : "locked";
}

export const stateShortLabel: Record<StrategyState, string> = {
  empty: "pas encore de version",
  draft: "brouillon",
  locked: "figée, pas encore backtestée",
  backtested: "backtestée",
  live: "en direct",
};

export const stateHelp: Record<StrategyState, string> = {
  empty: "L'agent et toi l'écrivez encore dans Rododizud Azaze : elle n'a pas de version.",
  draft: "Sa dernière version n'est pas encore validée : un backtest ou ta validation la fige.",
  locked:
    "Validée et figée : ses règles ne changent plus. Un backtest la rejoue sur des années, sans IA.",
  backtested: "Figée et backtestée : une mesure du passé, jamais une promesse de rendement.",
  live: "Elle tourne en direct sur un compte fictif à elle ou ton compte démo, sans argent réel.",
};

export function stateLabel(
  state: StrategyState,
  summary: Pick<StrategySummary, "lastRunAt" | "latestVersion">,
): string {
  if (state === "backtested" && summary.lastRunAt !== null) {
    return `backtestée le ${dayMonthShortYear(summary.lastRunAt)}`;
  }
  if (state === "draft" && summary.latestVersion > 0)
    return `v${summary.latestVersion} en brouillon`;
  return stateShortLabel[state];
}

/** The list's row for a strategy, rebuilt from a fresh detail so its page need not wait for the list. */
export function summaryFromDetail(
  detail: StrategyDetail,
  listed: StrategySummary | undefined,
): StrategySummary {
  const done = detail.runs.filter((run) => run.version === detail.version && run.status === "done");
  return {
    strategyId: detail.strategyId,
    name: detail.name,
    market: detail.market,
    timeframe: detail.timeframe,
    latestVersion: detail.version,
    status: detail.status,
    updatedAt: listed?.updatedAt ?? 0,
    versionCount: detail.versions.length,
    strategyType: detail.strategyType,
    runCount: done.length,
    lastRunAt: done.length === 0 ? null : Math.max(...done.map((run) => run.createdAt)),
  };
}
