import {
  CATEGORY_LABELS,
  MARKET_CATEGORIES,
  type MarketCategory,
  type TrendingRow,
} from "./traderRecords";

// The "En vogue" list as the user shapes it: partition, filters and sort, all over the service's
// figures (the interface computes none).

export const SORT_KEYS = [
  "progression",
  "pnl",
  "regularity",
  "drawdown",
  "trades",
  "leverage",
  "risk",
  "history",
  "activity",
  "copiable",
  "aboveLeverage",
  "isolated",
  "maker",
  "holding",
  "copyCost",
] as const;
export type SortKey = (typeof SORT_KEYS)[number];
export type Direction = "asc" | "desc";
export interface Sort {
  readonly key: SortKey;
  readonly direction: Direction;
}
export const DEFAULT_SORT: Sort = { key: "progression", direction: "desc" };
export const COPY_KEYS: readonly SortKey[] = [
  "copiable",
  "aboveLeverage",
  "isolated",
  "maker",
  "holding",
  "copyCost",
];

export const SORT_WORDS: Record<SortKey, { label: string; desc: string; asc: string }> = {
  progression: {
    label: "Progression",
    desc: "les plus fortes progressions d'abord",
    asc: "les plus faibles progressions d'abord",
  },
  pnl: {
    label: "PnL au classement",
    desc: "les plus gros PnL d'abord",
    asc: "les plus petits PnL d'abord",
  },
  regularity: {
    label: "Régularité",
    desc: "la plus grande part de semaines positives d'abord",
    asc: "la plus petite part de semaines positives d'abord",
  },
  drawdown: {
    label: "Drawdown max",
    desc: "les plus profonds d'abord",
    asc: "les moins profonds d'abord",
  },
  trades: { label: "Trades", desc: "le plus de trades d'abord", asc: "le moins de trades d'abord" },
  leverage: {
    label: "Levier moyen",
    desc: "les plus forts leviers d'abord",
    asc: "les plus faibles leviers d'abord",
  },
  risk: {
    label: "Risque par trade",
    desc: "les plus fortes pertes moyennes par trade d'abord",
    asc: "les plus faibles pertes moyennes par trade d'abord",
  },
  history: {
    label: "Ancienneté",
    desc: "les plus anciens d'abord",
    asc: "les plus récents d'abord",
  },
  activity: {
    label: "Activité",
    desc: "les plus fortes hausses d'activité d'abord",
    asc: "les plus faibles d'abord",
  },
  copiable: {
    label: "Volume copiable",
    desc: "la plus grande part de volume copiable d'abord",
    asc: "la plus petite part de volume copiable d'abord",
  },
  aboveLeverage: {
    label: "Au-dessus de ton levier",
    desc: "le plus d'ordres au-dessus de ton levier d'abord",
    asc: "le moins d'ordres au-dessus de ton levier d'abord",
  },
  isolated: {
    label: "Marge isolée",
    desc: "la plus grande part en marge isolée d'abord",
    asc: "la plus petite part en marge isolée d'abord",
  },
  maker: {
    label: "Part maker",
    desc: "la plus grande part maker d'abord",
    asc: "la plus petite part maker d'abord",
  },
  holding: {
    label: "Durée médiane des trades",
    desc: "les trades les plus longs d'abord",
    asc: "les trades les plus courts d'abord",
  },
  copyCost: {
    label: "Coût de copie",
    desc: "les coûts de copie les plus élevés d'abord",
    asc: "les coûts de copie les plus faibles d'abord",
  },
};

export interface Filters {
  readonly historyEnabled: boolean;
  readonly minHistoryDays: number;
  readonly tradesEnabled: boolean;
  readonly minTrades: number;
  readonly maxDrawdownPct: number | null;
  readonly maxAvgLeverage: number | null;
  readonly maxRiskPct: number | null;
  readonly assets: string;
  readonly classes: readonly MarketCategory[];
  readonly minActivityPct: number | null;
  readonly minCopiablePct: number | null;
  readonly maxAboveLeveragePct: number | null;
  readonly maxIsolatedPct: number | null;
  readonly maxMakerPct: number | null;
  readonly maxCopyCostPct: number | null;
}

export const DEFAULT_FILTERS: Filters = {
  historyEnabled: true,
  minHistoryDays: 30,
  tradesEnabled: false,
  minTrades: 50,
  maxDrawdownPct: null,
  maxAvgLeverage: null,
  maxRiskPct: null,
  assets: "",
  classes: [],
  minActivityPct: null,
  minCopiablePct: null,
  maxAboveLeveragePct: null,
  maxIsolatedPct: null,
  maxMakerPct: null,
  maxCopyCostPct: null,
};

const EPSILON = 0.000000001;

function indicatorsOf(row: TrendingRow) {
  return row.analysis?.status === "ok" ? row.analysis.indicators : null;
}

export function sortValue(row: TrendingRow, key: SortKey): number | null {
  const x = indicatorsOf(row);
  const c = row.copy;
  switch (key) {
    case "progression":
      return row.progression;
    case "pnl":
      return row.periodPnl;
    case "activity":
      return row.activityChange;
    case "regularity":
      return x && x.weeksPositive !== null && x.weeksCounted > 0
        ? x.weeksPositive / x.weeksCounted
        : null;
    case "drawdown":
      return x?.maxDrawdownPct === null || x?.maxDrawdownPct === undefined
        ? null
        : Math.abs(x.maxDrawdownPct);
    case "trades":
      return x?.trades ?? null;
    case "leverage":
      return x?.avgLeverage ?? null;
    case "risk":
      return x?.riskPerTrade ?? null;
    case "history":
      return x?.historyDays ?? null;
    case "copiable":
      return c?.copiableVolume ?? null;
    case "aboveLeverage":
      return c?.aboveLeverage ?? null;
    case "isolated":
      return c?.isolatedShare ?? null;
    case "maker":
      return c?.makerShare ?? null;
    case "holding":
      return c?.medianHoldingMs ?? null;
    case "copyCost":
      return c?.copyCostMonthly ?? null;
  }
}

/** Values first (in the direction), nulls last whatever the direction, then rank, then address. */
export function compareRows(a: TrendingRow, b: TrendingRow, sort: Sort): number {
  const va = sortValue(a, sort.key);
  const vb = sortValue(b, sort.key);
  if (va !== null && vb !== null && va !== vb) return sort.direction === "desc" ? vb - va : va - vb;
  if (va === null && vb !== null) return 1;
  if (vb === null && va !== null) return -1;
  if (a.rank !== b.rank) return a.rank - b.rank;
  return a.address.localeCompare(b.address);
}

export function assetSymbols(text: string): string[] {
  return text
    .split(/[,;\s]+/)
    .map((s) => s.trim().toUpperCase())
    .filter((s) => s !== "");
}

function passesActivity(row: TrendingRow, f: Filters): boolean {
  if (f.minActivityPct === null) return true;
  return row.activityChange !== null && row.activityChange * 100 >= f.minActivityPct - EPSILON;
}

function atMost(value: number | null | undefined, limit: number | null): boolean {
  if (limit === null) return true;
  return value !== null && value !== undefined && value * 100 <= limit + EPSILON;
}

function passesTrader(row: TrendingRow, f: Filters): boolean {
  const x = indicatorsOf(row);
  if (!x) return false;
  if (
    f.historyEnabled &&
    !(x.historyDays !== null && x.historyDays >= f.minHistoryDays - EPSILON)
  ) {
    return false;
  }
  if (f.tradesEnabled && !(x.trades !== null && x.trades >= f.minTrades - EPSILON)) return false;
  // Drawdowns are compared as magnitudes, whatever sign they came with.
  const dd = x.maxDrawdownPct === null ? null : Math.abs(x.maxDrawdownPct);
  if (!atMost(dd, f.maxDrawdownPct)) return false;
  if (
    f.maxAvgLeverage !== null &&
    !(x.avgLeverage !== null && x.avgLeverage <= f.maxAvgLeverage + EPSILON)
  ) {
    return false;
  }
  if (!atMost(x.riskPerTrade, f.maxRiskPct)) return false;
  const symbols = assetSymbols(f.assets);
  if (symbols.length > 0) {
    const coins = x.topAssets.map((a) => a.coin.toUpperCase());
    if (!coins.some((c) => symbols.some((s) => c === s || c.endsWith(`:${s}`)))) return false;
  }
  if (
    f.classes.length > 0 &&
    !x.assetClasses.some((c) => c.share > 0 && f.classes.includes(c.category))
  ) {
    return false;
  }
  return true;
}

function passesCopy(row: TrendingRow, f: Filters): boolean {
  const limits = [
    f.minCopiablePct,
    f.maxAboveLeveragePct,
    f.maxIsolatedPct,
    f.maxMakerPct,
    f.maxCopyCostPct,
  ];
  if (limits.every((l) => l === null)) return true;
  const c = row.copy;
  if (!c) return false;
  if (f.minCopiablePct !== null) {
    if (c.copiableVolume === null || c.copiableVolume * 100 < f.minCopiablePct - EPSILON)
      return false;
  }
  return (
    atMost(c.aboveLeverage, f.maxAboveLeveragePct) &&
    atMost(c.isolatedShare, f.maxIsolatedPct) &&
    atMost(c.makerShare, f.maxMakerPct) &&
    atMost(c.copyCostMonthly, f.maxCopyCostPct)
  );
}

export interface Partition {
  readonly shown: TrendingRow[];
  readonly waiting: TrendingRow[];
  readonly failed: TrendingRow[];
  readonly analysed: number;
  readonly excluded: number;
}

export function partition(rows: readonly TrendingRow[], f: Filters, sort: Sort): Partition {
  const shown: TrendingRow[] = [];
  const waiting: TrendingRow[] = [];
  const failed: TrendingRow[] = [];
  let analysed = 0;
  let excluded = 0;
  for (const row of rows) {
    if (!indicatorsOf(row)) {
      if (passesActivity(row, f)) (row.analysis ? failed : waiting).push(row);
      continue;
    }
    analysed += 1;
    if (passesActivity(row, f) && passesTrader(row, f) && passesCopy(row, f)) shown.push(row);
    else excluded += 1;
  }
  const by = (a: TrendingRow, b: TrendingRow) => compareRows(a, b, sort);
  shown.sort(by);
  waiting.sort(by);
  failed.sort(by);
  return { shown, waiting, failed, analysed, excluded };
}

export function activeFilterCount(f: Filters): number {
  const set = [
    f.historyEnabled,
    f.tradesEnabled,
    f.maxDrawdownPct !== null,
    f.maxAvgLeverage !== null,
    f.maxRiskPct !== null,
    assetSymbols(f.assets).length > 0,
    f.classes.length > 0,
    f.minActivityPct !== null,
    f.minCopiablePct !== null,
    f.maxAboveLeveragePct !== null,
    f.maxIsolatedPct !== null,
    f.maxMakerPct !== null,
    f.maxCopyCostPct !== null,
  ];
  return set.filter(Boolean).length;
}

function n(value: number): string {
  return new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 4 })
    .format(value)
    .replace("-", "−");
}

export function filterSummary(f: Filters): string {
  const parts: string[] = [];
  if (f.historyEnabled) parts.push(`historique ≥ ${n(f.minHistoryDays)} j`);
  if (f.tradesEnabled) parts.push(`trades ≥ ${n(f.minTrades)}`);
  if (f.maxDrawdownPct !== null) parts.push(`drawdown ≤ ${n(f.maxDrawdownPct)} %`);
  if (f.maxAvgLeverage !== null) parts.push(`levier moyen ≤ ×${n(f.maxAvgLeverage)}`);
  if (f.maxRiskPct !== null) parts.push(`risque par trade ≤ ${n(f.maxRiskPct)} %`);
  const symbols = assetSymbols(f.assets);
  if (symbols.length > 0) parts.push(symbols.join(", "));
  if (f.classes.length > 0)
    parts.push(f.classes.map((c) => CATEGORY_LABELS[c].toLowerCase()).join(" ou "));
  if (f.minActivityPct !== null) parts.push(`activité ≥ ${n(f.minActivityPct)} %`);
  if (f.minCopiablePct !== null) parts.push(`volume copiable ≥ ${n(f.minCopiablePct)} %`);
  if (f.maxAboveLeveragePct !== null)
    parts.push(`au-dessus de ton levier ≤ ${n(f.maxAboveLeveragePct)} %`);
  if (f.maxIsolatedPct !== null) parts.push(`marge isolée ≤ ${n(f.maxIsolatedPct)} %`);
  if (f.maxMakerPct !== null) parts.push(`part maker ≤ ${n(f.maxMakerPct)} %`);
  if (f.maxCopyCostPct !== null) parts.push(`coût de copie ≤ ${n(f.maxCopyCostPct)} % / mois`);
  return parts.length === 0 ? "aucun" : parts.join(" · ");
}

export function sameFilters(a: Filters, b: Filters): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

export { CATEGORY_LABELS, MARKET_CATEGORIES };

/**
 * Rows whose analysis arrived between two reads of the same list (none the first time): they play
 * a short entry effect once.
 */
export function arrivals(
  before: readonly TrendingRow[] | null,
  after: readonly TrendingRow[],
): Set<string> {
  const out = new Set<string>();
  if (!before) return out;
  const was = new Map(before.map((r) => [r.address, r.analysis?.analyzedAt ?? null]));
  for (const r of after) {
    if (!r.analysis || !was.has(r.address)) continue;
    if (was.get(r.address) !== r.analysis.analyzedAt) out.add(r.address);
  }
  return out;
}
