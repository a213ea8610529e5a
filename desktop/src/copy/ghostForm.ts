import { integer } from "../kit/formats/numberFormats";
import { GHOST_PERIODS, type GhostPeriod, type GhostSettings, type Sizing } from "./ghostRecords";

// The settings form of a ghost backtest: every number held as the text typed, checked on every
// change, stored on every change and read back field by field.

export const FORM_KEY = "tavro.copy.ghost.v1";
export const MAX_EXCLUDED = 50;

export interface FormValues {
  readonly periodDays: GhostPeriod;
  readonly capital: string;
  readonly sizing: Sizing;
  readonly fixedNotional: string;
  readonly maxLeverage: string;
  readonly delayS: string;
  readonly slippageBps: string;
  readonly excludedCoins: readonly string[];
  readonly stopOn: boolean;
  readonly stopLossPct: string;
}

export const DEFAULT_FORM: FormValues = {
  periodDays: 180,
  capital: "1000",
  sizing: "proportional",
  fixedNotional: "100",
  maxLeverage: "5",
  delayS: "2",
  slippageBps: "5",
  excludedCoins: [],
  stopOn: false,
  stopLossPct: "20",
};

type NumberField =
  "capital" | "fixedNotional" | "maxLeverage" | "delayS" | "slippageBps" | "stopLossPct";

const FIELDS: Record<NumberField, { what: string; min: number; max: number }> = {
  capital: { what: "Le capital", min: 100, max: 10_000_000 },
  fixedNotional: { what: "Le montant par trade", min: 10, max: 1_000_000 },
  maxLeverage: { what: "Le levier maximal", min: 1, max: 50 },
  delayS: { what: "Le délai", min: 0, max: 600 },
  slippageBps: { what: "Le slippage", min: 0, max: 500 },
  stopLossPct: { what: "Le seuil d'arrêt", min: 1, max: 99 },
};

/** A typed number: spaces (no-break ones too) dropped, the first comma read as the point. */
export function readNumberText(typed: string): number | null {
  const cleaned = typed.replace(/[\s\u00a0\u202f]/gu, "").replace(",", ".");
  if (!/^\d+(\.\d+)?$/u.test(cleaned)) return null;
  return Number(cleaned);
}

export type Problems = Partial<Record<NumberField, string>>;

export interface Checked {
  readonly problems: Problems;
  /** The settings to send, when there is no problem. */
  readonly settings: GhostSettings | null;
  /** "Réglages avancés" opens by itself for a problem inside it. */
  readonly advancedProblem: boolean;
}

export function checkForm(values: FormValues): Checked {
  const problems: Problems = {};
  const read = (name: NumberField): number | null => {
    const { what, min, max } = FIELDS[name];
    const value = readNumberText(values[name]);
    if (value === null) {
      problems[name] = `${what} doit être un nombre.`;
      return null;
    }
    if (value < min || value > max) {
      problems[name] = `${what} va de ${integer(min)} à ${integer(max)}.`;
      return null;
    }
    return value;
  };
  const capital = read("capital");
  let fixedNotional: number | null = 100;
  if (values.sizing === "fixed") fixedNotional = read("fixedNotional");
  else {
    // Not checked while hidden: sent when within its bounds, else its default.
    const typed = readNumberText(values.fixedNotional);
    fixedNotional = typed !== null && typed >= 10 && typed <= 1_000_000 ? typed : 100;
  }
  const maxLeverage = read("maxLeverage");
  const delayS = read("delayS");
  const slippageBps = read("slippageBps");
  const stopLossPct = values.stopOn ? read("stopLossPct") : null;
  const advancedProblem = (["maxLeverage", "delayS", "slippageBps", "stopLossPct"] as const).some(
    (name) => problems[name] !== undefined,
  );
  const valid = Object.keys(problems).length === 0;
  return {
    problems,
    advancedProblem,
    settings:
      valid &&
      capital !== null &&
      fixedNotional !== null &&
      maxLeverage !== null &&
      delayS !== null &&
      slippageBps !== null
        ? {
            periodDays: values.periodDays,
            capital,
            sizing: values.sizing,
            fixedNotional,
            maxLeverage,
            delayS,
            slippageBps,
            excludedCoins: values.excludedCoins,
            stopLossPct,
          }
        : null,
  };
}

/** Adds a coin unless empty, already listed or the list is full. */
export function addExcluded(values: FormValues, typed: string): FormValues {
  const coin = typed.trim();
  if (
    coin === "" ||
    values.excludedCoins.includes(coin) ||
    values.excludedCoins.length >= MAX_EXCLUDED
  )
    return values;
  return { ...values, excludedCoins: [...values.excludedCoins, coin] };
}

const numberText = (n: number) => String(n);

/** A run's settings as form values. */
export function formFromSettings(s: GhostSettings): FormValues {
  return {
    periodDays: s.periodDays,
    capital: numberText(s.capital),
    sizing: s.sizing,
    fixedNotional: numberText(s.fixedNotional),
    maxLeverage: numberText(s.maxLeverage),
    delayS: numberText(s.delayS),
    slippageBps: numberText(s.slippageBps),
    excludedCoins: [...s.excludedCoins],
    stopOn: s.stopLossPct !== null,
    stopLossPct: s.stopLossPct === null ? "20" : numberText(s.stopLossPct),
  };
}

export function readStoredForm(raw: string | null): FormValues {
  let stored: unknown = null;
  try {
    stored = raw === null ? null : JSON.parse(raw);
  } catch {
    stored = null;
  }
  const s = (typeof stored === "object" && stored !== null ? stored : {}) as Record<
    string,
    unknown
  >;
  const textOf = (name: keyof FormValues) =>
    typeof s[name] === "string" ? (s[name] as string) : (DEFAULT_FORM[name] as string);
  const period = GHOST_PERIODS.find((p) => p === s.periodDays);
  return {
    periodDays: period ?? DEFAULT_FORM.periodDays,
    capital: textOf("capital"),
    sizing: s.sizing === "fixed" ? "fixed" : "proportional",
    fixedNotional: textOf("fixedNotional"),
    maxLeverage: textOf("maxLeverage"),
    delayS: textOf("delayS"),
    slippageBps: textOf("slippageBps"),
    excludedCoins: Array.isArray(s.excludedCoins)
      ? s.excludedCoins.filter((c): c is string => typeof c === "string")
      : [],
    stopOn: s.stopOn === true,
    stopLossPct: textOf("stopLossPct"),
  };
}

export function loadForm(): FormValues {
  try {
    return readStoredForm(window.localStorage.getItem(FORM_KEY));
  } catch {
    return DEFAULT_FORM;
  }
}

export function saveForm(values: FormValues): void {
  try {
    window.localStorage.setItem(FORM_KEY, JSON.stringify(values));
  } catch {
    // A storage that refuses writes never stops the form.
  }
}

export const PERIOD_LABELS: Record<GhostPeriod, string> = {
  30: "30 jours",
  90: "3 mois",
  180: "6 mois",
  365: "1 an",
};
export const SIZING_LABELS: Record<Sizing, string> = {
  proportional: "proportionnelle",
  fixed: "montant fixe",
};

const plain = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 2 });
const shown = (n: number) => plain.format(n);

/** "levier ×5 · délai 2 s · slippage 5 pb · sans arrêt[ · BTC exclu | · 3 actifs exclus]" */
export function settingsSummary(s: GhostSettings): string {
  const parts = [
    `levier ×${shown(s.maxLeverage)}`,
    `délai ${shown(s.delayS)}\u00a0s`,
    `slippage ${shown(s.slippageBps)}\u00a0pb`,
    s.stopLossPct === null ? "sans arrêt" : `arrêt à \u2212${shown(s.stopLossPct)}\u00a0%`,
  ];
  if (s.excludedCoins.length === 1) parts.push(`${s.excludedCoins[0]} exclu`);
  else if (s.excludedCoins.length > 1) parts.push(`${s.excludedCoins.length} actifs exclus`);
  return parts.join(" · ");
}

/** The summary of "Réglages avancés" from what is typed, unreadable numbers shown as 0. */
export function formSummary(values: FormValues): string {
  const n = (typed: string) => readNumberText(typed) ?? 0;
  return settingsSummary({
    periodDays: values.periodDays,
    capital: n(values.capital),
    sizing: values.sizing,
    fixedNotional: n(values.fixedNotional),
    maxLeverage: n(values.maxLeverage),
    delayS: n(values.delayS),
    slippageBps: n(values.slippageBps),
    excludedCoins: values.excludedCoins,
    stopLossPct: values.stopOn ? n(values.stopLossPct) : null,
  });
}
