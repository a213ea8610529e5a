import { parseFrenchNumber } from "../../kit/formats/frenchNumberInput";
import type { StrategyDetail } from "../strategyRecords";
import {
  DEFAULT_CAPITAL,
  DEFAULT_VERIFICATION_PCT,
  MAX_CAPITAL,
  MIN_CAPITAL,
  VERIFICATION_CHOICES,
} from "./backtestConstants";
import type { RunSummary } from "./runRecords";
import { percentText } from "./runTexts";

export interface FormValues {
  readonly years: number;
  readonly capitalText: string;
  readonly verificationPct: number;
}

type Offer = Pick<StrategyDetail, "periods" | "defaultYears">;

export function newFormValues(strategy: Offer): FormValues {
  return {
    years: strategy.defaultYears,
    capitalText: String(DEFAULT_CAPITAL),
    verificationPct: DEFAULT_VERIFICATION_PCT,
  };
}

/** A run's settings again; its period only while the strategy still offers it. */
export function relaunchValues(strategy: Offer, run: Pick<RunSummary, "request">): FormValues {
  const { years, capital, verificationPct } = run.request;
  return {
    years: strategy.periods.includes(years) ? years : strategy.defaultYears,
    capitalText: String(capital),
    verificationPct,
  };
}

/** The capital a text stands for: 100 when it is not a number, else clamped to its bounds. */
export function normaliseCapital(text: string): number {
  const trimmed = text.trim();
  const typed = trimmed === "" ? null : (parseFrenchNumber(trimmed) ?? Number(trimmed));
  if (typed === null || !Number.isFinite(typed)) return MIN_CAPITAL;
  return Math.min(MAX_CAPITAL, Math.max(MIN_CAPITAL, typed));
}

/** The offered shares, plus the current one when it is another, in increasing order. */
export function verificationChoices(current: number): number[] {
  const choices = VERIFICATION_CHOICES.includes(current)
    ? [...VERIFICATION_CHOICES]
    : [...VERIFICATION_CHOICES, current];
  return choices.sort((a, b) => a - b);
}

export const verificationChoiceLabel = (pct: number) =>
  pct === 0 ? "aucune" : `${percentText(pct)} de la fin`;
