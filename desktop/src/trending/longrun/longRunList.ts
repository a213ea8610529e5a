import type { TraderSource } from "../traderRecords";
import type { LongRunList, LongRunMeasures, LongRunRow } from "./longRunRecords";
import { platformWords, wordsOf } from "./platformWords";

// The long-run list's sort, filters and screen state, computed here from the service's rows.

export const LONG_RUN_SORT_KEYS = [
  "regularity",
  "recent",
  "drawdown",
  "currentDrawdown",
  "underwater",
  "bestMonth",
  "linearity",
  "history",
  "pnl",
  "accountValue",
] as const;
export type LongRunSortKey = (typeof LONG_RUN_SORT_KEYS)[number];
export type Direction = "desc" | "asc";
export interface LongRunSort {
  readonly key: LongRunSortKey;
  readonly direction: Direction;
}
export const DEFAULT_LONG_RUN_SORT: LongRunSort = { key: "regularity", direction: "desc" };

interface Words {
  readonly label: string;
  readonly desc: string;
  readonly asc: string;
}
const HYPERLIQUID_SORT: Record<LongRunSortKey, Words> = {
  regularity: {
    label: "Mois positifs",
    desc: "la plus grande part de mois positifs d'abord",
    asc: "la plus petite part de mois positifs d'abord",
  },
  recent: {
    label: "90 derniers jours",
    desc: "les plus gros PnL des 90 derniers jours d'abord",
    asc: "les plus petits d'abord",
  },
  drawdown: {
    label: "Drawdown max",
    desc: "les plus profonds d'abord",
    asc: "les moins profonds d'abord",
  },
  currentDrawdown: {
    label: "Drawdown actuel",
    desc: "les plus profonds d'abord",
    asc: "les moins profonds d'abord",
  },
  underwater: {
    label: "Sous un sommet",
    desc: "les plus longues périodes d'abord",
    asc: "les plus courtes d'abord",
  },
  bestMonth: {
    label: "Part du meilleur mois",
    desc: "les gains les plus concentrés d'abord",
    asc: "les gains les moins concentrés d'abord",
  },
  linearity: {
    label: "Linéarité",
    desc: "les courbes les plus droites d'abord",
    asc: "les moins droites d'abord",
  },
  history: {
    label: "Ancienneté",
    desc: "les plus anciens d'abord",
    asc: "les plus récents d'abord",
  },
  pnl: {
    label: "PnL des perpétuels",
    desc: "les plus gros PnL depuis l'ouverture d'abord",
    asc: "les plus petits d'abord",
  },
  accountValue: {
    label: "Valeur du compte",
    desc: "les plus gros comptes d'abord",
    asc: "les plus petits d'abord",
  },
};
const PLATFORM_SORT: Partial<Record<LongRunSortKey, Words>> = {
  pnl: {
    label: "PnL sur la période",
    desc: "les plus gros PnL d'abord",
    asc: "les plus petits d'abord",
  },
  accountValue: {
    label: "Copié par",
    desc: "les plus copiés d'abord",
    asc: "les moins copiés d'abord",
  },
};
export function longRunSortWords(source: TraderSource, key: LongRunSortKey): Words {
  return (source !== "hyperliquid" ? PLATFORM_SORT[key] : undefined) ?? HYPERLIQUID_SORT[key];
}

export interface LongRunFilters {
  readonly historyEnabled: boolean;
  readonly minHistoryDays: number;
  readonly minPositiveMonthsPct: number | null;
  readonly maxDrawdownPct: number | null;
  readonly maxCurrentDrawdownPct: number | null;
  readonly maxUnderwaterDays: number | null;
  readonly maxBestMonthPct: number | null;
  readonly minLinearity: number | null;
  readonly recentGainOnly: boolean;
  readonly minAccountValue: number | null;
}
export function defaultLongRunFilters(source: TraderSource): LongRunFilters {
  return {
    historyEnabled: true,
    minHistoryDays: wordsOf(source).minHistory,
    minPositiveMonthsPct: null,
    maxDrawdownPct: null,
    maxCurrentDrawdownPct: null,
    maxUnderwaterDays: null,
    maxBestMonthPct: null,
    minLinearity: null,
    recentGainOnly: false,
    minAccountValue: null,
  };
}

/** Positive months over counted ones, null without either. */
export function monthlyRegularity(m: {
  readonly monthsPositive: number | null;
  readonly monthsCounted: number;
}): number | null {
  return m.monthsPositive === null || m.monthsCounted === 0
    ? null
    : m.monthsPositive / m.monthsCounted;
}

function sortValue(row: LongRunRow, key: LongRunSortKey): number | null {
  if (key === "accountValue") return row.accountValue;
  const m = row.longRun;
  if (!m) return null;
  switch (key) {
    case "regularity":
      return monthlyRegularity(m);
    case "recent":
      return m.recentPnlUsd;
    case "drawdown":
      return m.maxDrawdownPct;
    case "currentDrawdown":
      return m.currentDrawdownPct;
    case "underwater":
      return m.longestUnderwaterDays;
    case "bestMonth":
      return m.bestMonthShare;
    case "linearity":
      return m.linearity;
    case "history":
      return m.historyDays;
    case "pnl":
      return m.pnlUsd;
  }
}

/**
 * Sorted by the key: values in the chosen direction, nulls after values in both directions, equal
 * shares of positive months to the row with more months counted, other ties in the service's order.
 */
export function sortLongRun(rows: readonly LongRunRow[], sort: LongRunSort): LongRunRow[] {
  const sign = sort.direction === "desc" ? -1 : 1;
  return rows
    .map((row, index) => ({ row, index, value: sortValue(row, sort.key) }))
    .sort((a, b) => {
      if (a.value !== null && b.value !== null && a.value !== b.value) {
        return sign * (a.value - b.value);
      }
      if (a.value === null && b.value !== null) return 1;
      if (a.value !== null && b.value === null) return -1;
      if (sort.key === "regularity" && a.value !== null) {
        const more = (b.row.longRun?.monthsCounted ?? 0) - (a.row.longRun?.monthsCounted ?? 0);
        if (more !== 0) return more;
      }
      return a.index - b.index;
    })
    .map((x) => x.row);
}

function passes(row: LongRunRow, m: LongRunMeasures, f: LongRunFilters): boolean {
  const atLeast = (v: number | null, limit: number | null) =>
    limit === null || (v !== null && v >= limit);
  const atMost = (v: number | null, limit: number | null) =>
    limit === null || (v !== null && v <= limit);
  const pct = (v: number | null) => (v === null ? null : v / 100);
  return (
    (!f.historyEnabled || atLeast(m.historyDays, f.minHistoryDays)) &&
    atLeast(monthlyRegularity(m), pct(f.minPositiveMonthsPct)) &&
    atMost(m.maxDrawdownPct, pct(f.maxDrawdownPct)) &&
    atMost(m.currentDrawdownPct, pct(f.maxCurrentDrawdownPct)) &&
    atMost(m.longestUnderwaterDays, f.maxUnderwaterDays) &&
    atMost(m.bestMonthShare, pct(f.maxBestMonthPct)) &&
    atLeast(m.linearity, f.minLinearity) &&
    (!f.recentGainOnly || (m.recentPnlUsd !== null && m.recentPnlUsd > 0)) &&
    (f.minAccountValue === null || row.accountValue >= f.minAccountValue)
  );
}

export interface LongRunParts {
  readonly shown: readonly LongRunRow[];
  readonly failed: readonly LongRunRow[];
  readonly read: number;
  readonly excluded: number;
}
export function partitionLongRun(
  rows: readonly LongRunRow[],
  filters: LongRunFilters,
  sort: LongRunSort,
): LongRunParts {
  const read: LongRunRow[] = [];
  const failed: LongRunRow[] = [];
  for (const row of rows) (row.longRun ? read : failed).push(row);
  const shown = sortLongRun(
    read.filter((r) => r.longRun && passes(r, r.longRun, filters)),
    sort,
  );
  return { shown, failed, read: read.length, excluded: read.length - shown.length };
}

const upTo4 = (n: number) => new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 4 }).format(n);

export function longRunFilterParts(f: LongRunFilters): string[] {
  const parts: string[] = [];
  if (f.historyEnabled) parts.push(`ancienneté ≥ ${upTo4(f.minHistoryDays)} j`);
  if (f.minPositiveMonthsPct !== null)
    parts.push(`mois positifs ≥ ${upTo4(f.minPositiveMonthsPct)} %`);
  if (f.maxDrawdownPct !== null) parts.push(`drawdown max ≤ ${upTo4(f.maxDrawdownPct)} %`);
  if (f.maxCurrentDrawdownPct !== null)
    parts.push(`drawdown actuel ≤ ${upTo4(f.maxCurrentDrawdownPct)} %`);
  if (f.maxUnderwaterDays !== null) parts.push(`sous un sommet ≤ ${upTo4(f.maxUnderwaterDays)} j`);
  if (f.maxBestMonthPct !== null) parts.push(`meilleur mois ≤ ${upTo4(f.maxBestMonthPct)} %`);
  if (f.minLinearity !== null) parts.push(`linéarité ≥ ${upTo4(f.minLinearity)}`);
  if (f.recentGainOnly) parts.push("90 derniers jours gagnants");
  if (f.minAccountValue !== null) parts.push(`compte ≥ ${upTo4(f.minAccountValue)} $`);
  return parts;
}
export function longRunFilterSummary(f: LongRunFilters): string {
  const parts = longRunFilterParts(f);
  return parts.length ? parts.join(" · ") : "aucun";
}

/** Accounts left to read: the universe before any screen, else what the screen has not read. */
export function screenLeft(list: LongRunList): number {
  if (!list.screen) return list.universe.size;
  return Math.max(0, list.screen.total - list.screen.read);
}

/** The start buttons the list offers, none while a screen runs or without a capture. */
export function screenStarts(list: LongRunList): { label: string; fresh: boolean }[] {
  if (list.source === "hyperliquid" && !list.capture) return [];
  const screen = list.screen;
  if (screen?.state === "running") return [];
  const out: { label: string; fresh: boolean }[] = [];
  const left = screenLeft(list);
  if (!screen || left > 0 || screen.total === 0) {
    out.push({
      label: screen
        ? "Reprendre le crible"
        : (platformWords(list.source)?.start ?? "Passer le classement au crible"),
      fresh: false,
    });
  }
  if (screen) out.push({ label: "Repasser au crible", fresh: true });
  return out;
}

/** The assistive line: read count rounded down to a hundred while running. */
export function screenAnnouncement(list: LongRunList): string | null {
  const s = list.screen;
  if (!s) return null;
  const units = wordsOf(list.source).units;
  if (s.state === "running") {
    return `Crible en cours : ${(Math.floor(s.read / 100) * 100).toLocaleString("fr-FR")} ${units} lus sur ${s.total.toLocaleString("fr-FR")}.`;
  }
  return `Crible terminé : ${s.read.toLocaleString("fr-FR")} ${units} lus.`;
}
