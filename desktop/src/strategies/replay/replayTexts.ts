import { fixed, signed } from "../../kit/formats/numberFormats";
import type { ReplayCondition, ReplayOperand, ReplayTrade } from "../backtests/replayRecords";
import { operatorLabel } from "../strategyLabels";
import type { ReplayStats } from "./replayModel";

const NBSP = "\u00a0";

/** A right label that is itself a number ("30", "−1,5 %") says its value already. */
const NUMBER_LABEL = /^[+\-−]?[\d\s\u00a0\u202f.,]+\s*%?$/;

/** Decimals shared by a condition's price values, as the trade tables choose them. */
function priceDecimalsOf(values: readonly number[]): number {
  const largest = values.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
  if (largest === 0) return 2;
  return Math.min(8, Math.max(0, 6 - (Math.floor(Math.log10(largest)) + 1)));
}

export function operandValue(operand: ReplayOperand, priceDecimals: number): string {
  if (operand.value === null) return "–";
  if (operand.unit === "%") return `${signed(operand.value, 2)}${NBSP}%`;
  if (operand.unit === "price") return fixed(operand.value, priceDecimals);
  return new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 4 })
    .format(operand.value)
    .replace("-", "−");
}

/** "{left label} : {left value} (règle : {op} {right label}, à {right value})". */
export function conditionText(condition: ReplayCondition): string {
  const prices = [condition.left, condition.right]
    .filter((o) => o.unit === "price" && o.value !== null)
    .map((o) => o.value as number);
  const decimals = priceDecimalsOf(prices);
  const { left, right } = condition;
  const at =
    NUMBER_LABEL.test(right.label) || right.value === null
      ? ""
      : `, à ${operandValue(right, decimals)}`;
  return `${left.label} : ${operandValue(left, decimals)} (règle : ${operatorLabel(condition.op)} ${right.label}${at})`;
}

export function rText(r: number): string {
  return `${signed(r, 2)}${NBSP}R`;
}

export function resultMark(trade: ReplayTrade): string {
  return `${trade.win ? "✓" : "✗"} ${rText(trade.r)}`;
}

/** "{n} trade(s) · {win rate} % gagnants · {total R} R". */
export function statsLine(stats: ReplayStats): string {
  const rate = stats.winRatePct === null ? "–" : `${fixed(stats.winRatePct, 1)}${NBSP}% gagnants`;
  const trades = `${stats.closed} trade${stats.closed > 1 ? "s" : ""}`;
  return `${trades} · ${rate} · ${signed(stats.totalR, 1)}${NBSP}R`;
}

/** The explain answer's cost: "< 0,001 $" for a tiny spend, else 3 decimals. */
export function costText(costUsd: number): string {
  if (costUsd > 0 && costUsd < 0.001) return `< 0,001${NBSP}$`;
  return `${fixed(costUsd, 3)}${NBSP}$`;
}
