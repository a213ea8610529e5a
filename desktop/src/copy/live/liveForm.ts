// The live copy's form: texts and switches as typed, each field checked on every change, and the
// settings sent built from the fields in use.

export type Multiplier = "0.25" | "0.5" | "1" | "2";
export type StopChoice = "none" | "liquidation" | "percent";

export type LiveFormValues = {
  capital: string;
  sizing: "proportional" | "fixed";
  fixedNotional: string;
  exposureMultiplier: Multiplier;
  leverageOn: boolean;
  maxLeverage: string;
  stop: StopChoice;
  stopLossPct: string;
  autoStopOn: boolean;
  autoStopPct: string;
  positionsOn: boolean;
  maxOpenPositions: string;
  orderCapOn: boolean;
  maxOrderNotional: string;
  protectionOn: boolean;
  maxPriceGapBps: string;
  maxDelaySeconds: string;
  excludedMarkets: string[];
  takeOpenPositions: boolean;
  returnAfterMinutes: string;
};

export const DEFAULT_FORM: LiveFormValues = {
  capital: "1000",
  sizing: "proportional",
  fixedNotional: "100",
  exposureMultiplier: "1",
  leverageOn: false,
  maxLeverage: "5",
  stop: "none",
  stopLossPct: "10",
  autoStopOn: false,
  autoStopPct: "20",
  positionsOn: false,
  maxOpenPositions: "10",
  orderCapOn: false,
  maxOrderNotional: "500",
  protectionOn: false,
  maxPriceGapBps: "50",
  maxDelaySeconds: "5",
  excludedMarkets: [],
  takeOpenPositions: true,
  returnAfterMinutes: "60",
};

export type LiveSettings = {
  capital: string;
  sizing: "proportional" | "fixed";
  fixedNotional: string;
  exposureMultiplier: Multiplier;
  maxLeverage: number | null;
  protectiveStop: StopChoice;
  stopLossPct: string | null;
  autoStopPct: string | null;
  maxOpenPositions: number | null;
  maxOrderNotional: string | null;
  maxPriceGapBps: number | null;
  maxDelaySeconds: number | null;
  excludedMarkets: string[];
  takeOpenPositions: boolean;
  returnAfterMinutes: number;
};

type Rule = { what: string; min: number; max: number; whole: boolean };

/** A number text read: spaces removed, the first comma a point, digits with an optional fraction. */
export function readNumberText(raw: string): string | null {
  const t = raw.replace(/\s/g, "").replace(",", ".");
  if (!/^\d+(\.\d+)?$/.test(t)) return null;
  const [whole = "0", frac] = t.split(".");
  const kept = whole.replace(/^0+(?=\d)/, "");
  return frac === undefined ? kept : `${kept}.${frac}`;
}

function frenchBound(n: number): string {
  return new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 2 }).format(n);
}

function check(raw: string, rule: Rule): { value: string | null; error: string | null } {
  const value = readNumberText(raw);
  if (value === null) return { value: null, error: `${rule.what} doit être un nombre.` };
  const n = Number(value);
  if (n < rule.min || n > rule.max)
    return {
      value: null,
      error: `${rule.what} va de ${frenchBound(rule.min)} à ${frenchBound(rule.max)}.`,
    };
  if (rule.whole && value.includes("."))
    return { value: null, error: `${rule.what} est un nombre entier.` };
  return { value, error: null };
}

const RULES = {
  capital: { what: "Le capital", min: 1, max: 1_000_000, whole: false },
  fixedNotional: { what: "Le montant par ouverture", min: 10, max: 1_000_000, whole: false },
  maxLeverage: { what: "Le levier maximal", min: 1, max: 100, whole: true },
  stopLossPct: { what: "Le stop de protection", min: 0.1, max: 90, whole: false },
  autoStopPct: { what: "L'arrêt automatique", min: 1, max: 100, whole: false },
  maxOpenPositions: { what: "Le nombre de positions", min: 1, max: 500, whole: true },
  maxOrderNotional: { what: "Le montant par ordre", min: 10, max: 1_000_000, whole: false },
  maxPriceGapBps: { what: "L'écart de prix", min: 1, max: 1000, whole: true },
  maxDelaySeconds: { what: "Le délai", min: 1, max: 300, whole: true },
  returnAfterMinutes: { what: "La pause, en minutes,", min: 1, max: 10080, whole: true },
} satisfies Record<string, Rule>;

type Checked = keyof typeof RULES;

/** The errors of the fields in use, by field; the settings when there is none. */
export function validateForm(v: LiveFormValues): {
  errors: Partial<Record<Checked, string>>;
  settings: LiveSettings | null;
} {
  const inUse: Checked[] = ["capital", "returnAfterMinutes"];
  if (v.sizing === "fixed") inUse.push("fixedNotional");
  if (v.leverageOn) inUse.push("maxLeverage");
  if (v.stop === "percent") inUse.push("stopLossPct");
  if (v.autoStopOn) inUse.push("autoStopPct");
  if (v.positionsOn) inUse.push("maxOpenPositions");
  if (v.orderCapOn) inUse.push("maxOrderNotional");
  if (v.protectionOn) inUse.push("maxPriceGapBps", "maxDelaySeconds");
  const errors: Partial<Record<Checked, string>> = {};
  const read: Partial<Record<Checked, string>> = {};
  for (const key of inUse) {
    const r = check(v[key], RULES[key]);
    if (r.error) errors[key] = r.error;
    else if (r.value !== null) read[key] = r.value;
  }
  if (Object.keys(errors).length > 0) return { errors, settings: null };
  const int = (k: Checked) => (read[k] === undefined ? null : Number(read[k]));
  return {
    errors,
    settings: {
      capital: read.capital ?? "",
      sizing: v.sizing,
      fixedNotional: v.sizing === "fixed" ? (read.fixedNotional ?? "") : "100",
      exposureMultiplier: v.sizing === "proportional" ? v.exposureMultiplier : "1",
      maxLeverage: int("maxLeverage"),
      protectiveStop: v.stop,
      stopLossPct: read.stopLossPct ?? null,
      autoStopPct: read.autoStopPct ?? null,
      maxOpenPositions: int("maxOpenPositions"),
      maxOrderNotional: read.maxOrderNotional ?? null,
      maxPriceGapBps: int("maxPriceGapBps"),
      maxDelaySeconds: int("maxDelaySeconds"),
      excludedMarkets: [...v.excludedMarkets],
      takeOpenPositions: v.takeOpenPositions,
      returnAfterMinutes: Number(read.returnAfterMinutes),
    },
  };
}

/** "+1,23 %", "−4,50 %", or "0,00 %" without sign when it rounds to zero. */
export function signedPercent(pct: number): string {
  const rounded = Math.round(pct * 100) / 100;
  const body = new Intl.NumberFormat("fr-FR", {
    minimumFractionDigits: 2,
    maximumFractionDigits: 2,
  }).format(Math.abs(rounded));
  if (rounded === 0) return `${body} %`;
  return `${rounded > 0 ? "+" : "−"}${body} %`;
}

/** A signed decimal text in French: "-12.5" → "−12,5". */
export function frenchSigned(decimal: string): string {
  const negative = decimal.startsWith("-");
  const body = (negative ? decimal.slice(1) : decimal).replace(".", ",");
  return negative && !/^[0,]+$/.test(body) ? `−${body}` : body;
}
