import { dayMonth } from "../kit/formats/dayTime";
import {
  foldText,
  type StrategySummary,
  stateLabel,
  strategyState,
  strategyTypeName,
} from "../strategies";

export const SEARCH_ABOVE = 8;

function facts(summary: StrategySummary): string {
  const type =
    summary.strategyType !== null && summary.strategyType !== "systematic"
      ? ` · ${strategyTypeName[summary.strategyType].toLowerCase()}`
      : "";
  return `${summary.market} · ${summary.timeframe}${type}`;
}

/** The switcher button's line under the name. */
export function switcherSummary(summary: StrategySummary): string {
  if (summary.status === "empty") return "pas encore de version";
  if (summary.status === "locked") return `${facts(summary)} · v${summary.latestVersion}, figée`;
  return `${facts(summary)} · ${stateLabel(strategyState(summary), summary)}`;
}

/** A row of the switcher's list. */
export function switcherRow(summary: StrategySummary): string {
  if (summary.status === "empty") return `pas encore de version · ${dayMonth(summary.updatedAt)}`;
  const state = strategyState(summary);
  if (state === "backtested") {
    return `${facts(summary)} · v${summary.latestVersion}, ${stateLabel(state, summary)}`;
  }
  return switcherSummary(summary);
}

export function switcherGroups(
  summaries: readonly StrategySummary[],
  search: string,
): { writing: StrategySummary[]; validated: StrategySummary[] } {
  const wanted = foldText(search.trim());
  const kept = summaries
    .filter(
      (s) => wanted === "" || foldText(`${s.name} ${s.market} ${s.timeframe}`).includes(wanted),
    )
    .sort((a, b) => b.updatedAt - a.updatedAt);
  return {
    writing: kept.filter((s) => s.status !== "locked"),
    validated: kept.filter((s) => s.status === "locked"),
  };
}
