import {
  type CopyWallet,
  MARKET_CATEGORIES,
  type MarketCategory,
  type TrendingPeriod,
} from "./traderRecords";
import { DEFAULT_FILTERS, DEFAULT_SORT, type Filters, SORT_KEYS, type Sort } from "./trendingList";

// The view's settings under `tavro.trending.v1`: read field by field, each bad value falling back
// to its default; writes that fail are dropped.

const KEY = "tavro.trending.v1";

export interface TrendingSettings {
  readonly mode: "vogue" | "longrun" | "everyone";
  readonly source: "hyperliquid";
  readonly period: TrendingPeriod;
  readonly sort: Sort;
  readonly filters: Filters;
  readonly wallet: CopyWallet;
  readonly view: "performance" | "copy";
}

export const DEFAULT_WALLET: CopyWallet = { capital: 1000, maxLeverage: 5 };
export const DEFAULT_SETTINGS: TrendingSettings = {
  mode: "vogue",
  source: "hyperliquid",
  period: 30,
  sort: DEFAULT_SORT,
  filters: DEFAULT_FILTERS,
  wallet: DEFAULT_WALLET,
  view: "performance",
};

type Loose = Record<string, unknown>;
const isObject = (v: unknown): v is Loose =>
  typeof v === "object" && v !== null && !Array.isArray(v);
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

function readFilters(v: unknown, version: unknown): Filters {
  const f = isObject(v) ? v : {};
  const bool = (k: keyof Filters, d: boolean) =>
    typeof f[k] === "boolean" ? (f[k] as boolean) : d;
  const atLeast0 = (k: keyof Filters, d: number) =>
    finite(f[k]) && (f[k] as number) >= 0 ? (f[k] as number) : d;
  const limit = (k: keyof Filters) => (finite(f[k]) ? (f[k] as number) : null);
  const classes = Array.isArray(f.classes) ? f.classes : [];
  return {
    historyEnabled: bool("historyEnabled", DEFAULT_FILTERS.historyEnabled),
    minHistoryDays: atLeast0("minHistoryDays", DEFAULT_FILTERS.minHistoryDays),
    tradesEnabled: version === 2 ? bool("tradesEnabled", false) : false,
    minTrades: atLeast0("minTrades", DEFAULT_FILTERS.minTrades),
    maxDrawdownPct: limit("maxDrawdownPct"),
    maxAvgLeverage: limit("maxAvgLeverage"),
    maxRiskPct: limit("maxRiskPct"),
    assets: typeof f.assets === "string" ? f.assets.slice(0, 200) : "",
    classes: MARKET_CATEGORIES.filter((c): c is MarketCategory => classes.includes(c)),
    minActivityPct: limit("minActivityPct"),
    minCopiablePct: limit("minCopiablePct"),
    maxAboveLeveragePct: limit("maxAboveLeveragePct"),
    maxIsolatedPct: limit("maxIsolatedPct"),
    maxMakerPct: limit("maxMakerPct"),
    maxCopyCostPct: limit("maxCopyCostPct"),
  };
}

export function readSettings(raw: string | null): TrendingSettings {
  let v: unknown = null;
  try {
    v = raw === null ? null : JSON.parse(raw);
  } catch {
    v = null;
  }
  const s = isObject(v) ? v : {};
  const sort = isObject(s.sort) ? s.sort : {};
  const key = SORT_KEYS.find((k) => k === sort.key);
  const direction = sort.direction === "asc" || sort.direction === "desc" ? sort.direction : null;
  const wallet = isObject(s.wallet) ? s.wallet : {};
  const capital = wallet.capital;
  const maxLeverage = wallet.maxLeverage;
  return {
    mode: s.mode === "longrun" || s.mode === "everyone" ? s.mode : "vogue",
    source: "hyperliquid",
    period: s.period === 7 || s.period === 90 ? s.period : 30,
    sort: key && direction ? { key, direction } : DEFAULT_SORT,
    filters: readFilters(s.filters, s.filtersVersion),
    wallet: {
      capital:
        finite(capital) && capital >= 10 && capital <= 1e9 ? capital : DEFAULT_WALLET.capital,
      maxLeverage:
        finite(maxLeverage) && maxLeverage >= 1 && maxLeverage <= 50
          ? maxLeverage
          : DEFAULT_WALLET.maxLeverage,
    },
    view: s.view === "copy" ? "copy" : "performance",
  };
}

export function loadSettings(): TrendingSettings {
  try {
    return readSettings(window.localStorage.getItem(KEY));
  } catch {
    return DEFAULT_SETTINGS;
  }
}

export function saveSettings(s: TrendingSettings): void {
  try {
    window.localStorage.setItem(KEY, JSON.stringify({ ...s, filtersVersion: 2 }));
  } catch {
    // A full or refused storage keeps the settings for this visit only.
  }
}
