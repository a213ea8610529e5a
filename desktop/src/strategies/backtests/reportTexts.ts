import { NBSP } from "../../kit/formats/frenchText";
import { countedWord, fixed, signed } from "../../kit/formats/numberFormats";
import type { StrategyType } from "../strategyEnums";
import type { Report } from "./runRecords";

export const returnText = (pct: number) => `${signed(pct, 2)}${NBSP}%`;
export const pctText = (pct: number | null, decimals = 2) =>
  pct === null ? "–" : `${fixed(pct, decimals)}${NBSP}%`;
export const plainR = (r: number | null) => (r === null ? "–" : `${fixed(r, 2)}${NBSP}R`);
export const moneyText = (value: number, withSign = false) =>
  `${withSign ? signed(value, 2) : fixed(value, 2)}${NBSP}$`;
export const totalsText = (report: Report) =>
  `${moneyText(report.net, true)} · ${signed(report.totalR, 1)}${NBSP}R au total`;

/** The risk per trade's note: one figure when the risk hardly varied, else its range. */
export function riskNote(report: Report): string {
  const { minRiskPct, maxRiskPct } = report;
  if (minRiskPct === null || maxRiskPct === null || Math.abs(maxRiskPct - minRiskPct) < 0.005)
    return "du capital, à chaque trade";
  return `du capital en moyenne, de ${pctText(minRiskPct)} à ${pctText(maxRiskPct)}`;
}

export const judgmentsText = (count: number | null) =>
  count === null
    ? "les conditions de jugement"
    : countedWord(count, "condition de jugement", "conditions de jugement");

export function noTradeSentence(type: StrategyType | null): string {
  if (type === "discretionary")
    return "Aucun trade : aucune entrée de cette version n'a de condition chiffrée, et le moteur seul n'entre jamais sur une condition de jugement. Le juge IA, à venir, décidera ces occasions.";
  if (type === "hybrid")
    return "Aucun trade : les conditions chiffrées d'entrée ne se sont jamais réunies sur cette période.";
  return "Aucun trade : les conditions d'entrée ne se sont jamais réunies sur cette période.";
}
