import { TRADER_SOURCES, type TraderSource } from "../traderRecords";
import {
  DEFAULT_EVERYONE_SORT,
  defaultEveryoneFilters,
  type EveryoneFilters,
  type EveryoneSort,
  isEveryoneSortKey,
} from "./everyoneList";
import {
  DEFAULT_LONG_RUN_SORT,
  defaultLongRunFilters,
  LONG_RUN_SORT_KEYS,
  type LongRunFilters,
  type LongRunSort,
} from "./longRunList";

// The settings of the long-run and full lists, per source, under their own keys: read field by
// field, each bad value falling back to its default; writes that fail are dropped.

export const LONG_RUN_KEY = "tavro.trending.longrun.v1";
export const EVERYONE_KEY = "tavro.trending.everyone.v1";

type Loose = Record<string, unknown>;
const isObject = (v: unknown): v is Loose =>
  typeof v === "object" && v !== null && !Array.isArray(v);
const amount = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v) && v >= 0;
const orNullAmount = (v: unknown, fallback: number | null) =>
  v === null ? null : amount(v) ? v : fallback;
const sourceOf = (v: unknown): TraderSource => TRADER_SOURCES.find((s) => s === v) ?? "hyperliquid";
const direction = (v: unknown) => (v === "asc" ? "asc" : "desc");

export interface ListSettings<S, F> {
  readonly source: TraderSource;
  readonly bySource: Readonly<Partial<Record<TraderSource, { sort: S; filters: F }>>>;
}

function readLongRunSort(v: unknown): LongRunSort {
  if (!isObject(v)) return DEFAULT_LONG_RUN_SORT;
  const key = LONG_RUN_SORT_KEYS.find((k) => k === v.key);
  return key ? { key, direction: direction(v.direction) } : DEFAULT_LONG_RUN_SORT;
}

function readLongRunFilters(v: unknown, source: TraderSource): LongRunFilters {
  const d = defaultLongRunFilters(source);
  if (!isObject(v)) return d;
  return {
    historyEnabled: typeof v.historyEnabled === "boolean" ? v.historyEnabled : d.historyEnabled,
    minHistoryDays: amount(v.minHistoryDays) ? v.minHistoryDays : d.minHistoryDays,
    minPositiveMonthsPct: orNullAmount(v.minPositiveMonthsPct, null),
    maxDrawdownPct: orNullAmount(v.maxDrawdownPct, null),
    maxCurrentDrawdownPct: orNullAmount(v.maxCurrentDrawdownPct, null),
    maxUnderwaterDays: orNullAmount(v.maxUnderwaterDays, null),
    maxBestMonthPct: orNullAmount(v.maxBestMonthPct, null),
    minLinearity: orNullAmount(v.minLinearity, null),
    recentGainOnly: v.recentGainOnly === true,
    minAccountValue: orNullAmount(v.minAccountValue, null),
  };
}

function readEveryoneSort(v: unknown): EveryoneSort {
  if (!isObject(v) || !isEveryoneSortKey(v.key)) return DEFAULT_EVERYONE_SORT;
  return { key: v.key, direction: direction(v.direction) };
}

function readEveryoneFilters(v: unknown, source: TraderSource): EveryoneFilters {
  const d = defaultEveryoneFilters(source);
  if (!isObject(v)) return d;
  return {
    search: typeof v.search === "string" ? v.search.slice(0, 200) : d.search,
    activeOnly: typeof v.activeOnly === "boolean" ? v.activeOnly : d.activeOnly,
    gainedOnly: v.gainedOnly === true,
    minValue: orNullAmount(v.minValue, null),
    read: v.read === "read" || v.read === "unread" ? v.read : "all",
  };
}

function parse(raw: string | null): Loose {
  try {
    const v: unknown = raw === null ? null : JSON.parse(raw);
    return isObject(v) ? v : {};
  } catch {
    return {};
  }
}

export type LongRunSettings = ListSettings<LongRunSort, LongRunFilters>;
export type EveryoneSettings = ListSettings<EveryoneSort, EveryoneFilters>;

export function readLongRunSettings(raw: string | null): LongRunSettings {
  const v = parse(raw);
  const source = sourceOf(v.source);
  const bySource: Partial<Record<TraderSource, { sort: LongRunSort; filters: LongRunFilters }>> =
    {};
  const stored = isObject(v.bySource) ? v.bySource : {};
  for (const s of TRADER_SOURCES) {
    const entry = stored[s];
    if (isObject(entry)) {
      bySource[s] = {
        sort: readLongRunSort(entry.sort),
        filters: readLongRunFilters(entry.filters, s),
      };
    }
  }
  // The older form kept one sort and one set of filters, those of the stored source.
  if (!bySource[source] && ("sort" in v || "filters" in v)) {
    bySource[source] = {
      sort: readLongRunSort(v.sort),
      filters: readLongRunFilters(v.filters, source),
    };
  }
  return { source, bySource };
}

export function readEveryoneSettings(raw: string | null): EveryoneSettings {
  const v = parse(raw);
  const bySource: Partial<Record<TraderSource, { sort: EveryoneSort; filters: EveryoneFilters }>> =
    {};
  const stored = isObject(v.bySource) ? v.bySource : {};
  for (const s of TRADER_SOURCES) {
    const entry = stored[s];
    if (isObject(entry)) {
      bySource[s] = {
        sort: readEveryoneSort(entry.sort),
        filters: readEveryoneFilters(entry.filters, s),
      };
    }
  }
  return { source: sourceOf(v.source), bySource };
}

export function longRunOf(s: LongRunSettings, source: TraderSource) {
  return (
    s.bySource[source] ?? { sort: DEFAULT_LONG_RUN_SORT, filters: defaultLongRunFilters(source) }
  );
}
export function everyoneOf(s: EveryoneSettings, source: TraderSource) {
  return (
    s.bySource[source] ?? { sort: DEFAULT_EVERYONE_SORT, filters: defaultEveryoneFilters(source) }
  );
}

export function loadStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}
export function store(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // A full or refused storage keeps the settings for this session only.
  }
}
