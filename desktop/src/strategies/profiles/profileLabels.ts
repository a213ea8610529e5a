import { formatDecimal } from "../../kit/formats/decimalText";

export const intervalLabel: Record<string, string> = {
  "1m": "1 min",
  "5m": "5 min",
  "15m": "15 min",
  "1h": "1 h",
  "4h": "4 h",
  "1d": "1 jour",
};
export const decisionIntervalLabel: Record<string, string> = {
  "5m": "Toutes les 5 minutes",
  "15m": "Toutes les 15 minutes",
  "1h": "Toutes les heures",
  "4h": "Toutes les 4 heures",
  "1d": "Une fois par jour",
};
export const directionLabel: Record<string, string> = {
  long: "Achat seulement",
  short: "Vente seulement",
  both: "Les deux",
};
export const ruleKindLabel: Record<string, string> = {
  entry_long: "Entrée à l'achat",
  entry_short: "Entrée à la vente",
  exit: "Sortie",
  invalidation: "Invalidation",
  avoid: "À éviter",
  other: "Autre",
};
export const originLabel: Record<string, string> = {
  trader: "écrite par toi",
  ai: "proposée par l'IA",
  test: "issue de l'épreuve",
};
export const actionLabel: Record<string, string> = {
  long: "Achat",
  short: "Vente à découvert",
  none: "Rien",
  exit: "Sortie",
};
export const indicatorLabel: Record<string, string> = {
  sma: "Moyenne mobile simple",
  ema: "Moyenne mobile exponentielle",
  rsi: "RSI",
  atr: "ATR",
  bollinger: "Bandes de Bollinger",
  macd: "MACD",
  donchian: "Canal de Donchian (plus haut, plus bas)",
  volume_sma: "Volume moyen",
};
export const entryLabel: Record<string, string> = { long: "Achat", short: "Vente", none: "Rien" };
export const exitReasonLabel: Record<string, string> = {
  stop: "stop",
  target: "objectif",
  ai: "sortie décidée par l'IA",
  end: "fin de la période",
};
export const periodLabel: Record<number, string> = {
  1: "1 jour",
  3: "3 jours",
  7: "1 semaine",
  14: "2 semaines",
};

/** Dollars from a decimal text, "−12,50 $". */
export function moneyText(value: string, plus = false): string {
  return `${formatDecimal(value, { decimals: 2, plus }) ?? value}\u00a0$`;
}

export function pctText(value: string, plus = false, decimals: number | null = 2): string {
  return `${formatDecimal(value, { decimals: decimals ?? undefined, plus }) ?? value}\u00a0%`;
}

/** A price as the service wrote it, in French form. */
export function priceText(value: string): string {
  return formatDecimal(value) ?? value;
}

/** A simulated call's cost: 0 is "0 $". */
export function costText(usd: number): string {
  if (usd === 0) return "0\u00a0$";
  return usd < 0.001 ? "< 0,001\u00a0$" : `${usd.toFixed(3).replace(".", ",")}\u00a0$`;
}
