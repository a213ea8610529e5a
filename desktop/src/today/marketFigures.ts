import Big from "big.js";
import {
  fallbackMarketEntry,
  type MarketCategory,
  type MarketEntry,
} from "../foundation/markets/marketEntry";
import type { BoardMarket } from "./dailyRecords";

export type Direction = "up" | "down" | "flat";

const NBSP = "\u00a0";
const MINUS = "\u2212";

/** The direction of a change ratio: rounded to 4 decimals half to even, exactly; 0 is flat. */
export function direction(ratio: string): Direction {
  const rounded = new Big(ratio).round(4, Big.roundHalfEven);
  if (rounded.eq(0)) return "flat";
  return rounded.gt(0) ? "up" : "down";
}

/** The signed percent of a ratio with 2 decimals, by the same rounding as the direction. */
export function percentText(ratio: string): string {
  const percent = new Big(ratio).round(4, Big.roundHalfEven).times(100);
  const digits = percent.abs().toFixed(2).replace(".", ",");
  const dir = direction(ratio);
  const sign = dir === "up" ? "+" : dir === "down" ? MINUS : "";
  return `${sign}${digits}${NBSP}%`;
}

/** A dollar amount in the largest unit it reaches (with a tolerance), 2 decimals. */
export function dollars(amount: string | number): string {
  const value = new Big(amount);
  const units: [number, string][] = [
    [1e9, "Md$"],
    [1e6, "M$"],
    [1e3, "k$"],
  ];
  for (const [unit, label] of units) {
    if (value.abs().gte(new Big(unit).times(0.999995))) {
      return `${french(value.div(unit), 2)}${NBSP}${label}`;
    }
  }
  return `${french(value, value.abs().lt(100) ? 2 : 0)}${NBSP}$`;
}

function french(value: Big, decimals: number): string {
  const fixed = value.round(decimals, Big.roundHalfEven).toFixed(decimals);
  const [whole = "0", fraction] = fixed.replace("-", "").split(".");
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, "\u202f");
  return `${value.lt(0) ? MINUS : ""}${grouped}${fraction ? `,${fraction}` : ""}`;
}

export interface CountedMarket {
  readonly coin: string;
  readonly percent: number;
  readonly direction: Direction;
  readonly volume: number;
  readonly category: MarketCategory;
  readonly name: string;
  readonly hip3: boolean;
}

/** The markets with a change, with their presentation figures. */
export function countedMarkets(
  markets: readonly BoardMarket[],
  entryOf: (coin: string) => MarketEntry = fallbackMarketEntry,
): CountedMarket[] {
  const out: CountedMarket[] = [];
  for (const m of markets) {
    if (m.change24h === null) continue;
    const entry = entryOf(m.coin);
    out.push({
      coin: m.coin,
      percent: Number(new Big(m.change24h).times(100).toString()),
      direction: direction(m.change24h),
      volume: Number(m.volume24hUsd),
      category: entry.category,
      name: entry.name,
      hip3: m.coin.includes(":"),
    });
  }
  return out;
}

export interface Bin {
  readonly label: string;
  readonly move: string;
  readonly count: number;
}

const BINS: readonly { label: string; move: string; test: (m: CountedMarket) => boolean }[] = [
  {
    label: `≤ ${MINUS}10${NBSP}%`,
    move: "baissé de 10 % ou plus",
    test: (m) => m.direction === "down" && m.percent <= -10,
  },
  {
    label: `${MINUS}10 à ${MINUS}5${NBSP}%`,
    move: "baissé de 5 à 10 %",
    test: (m) => m.direction === "down" && m.percent <= -5,
  },
  {
    label: `${MINUS}5 à ${MINUS}2${NBSP}%`,
    move: "baissé de 2 à 5 %",
    test: (m) => m.direction === "down" && m.percent <= -2,
  },
  {
    label: `${MINUS}2 à ${MINUS}1${NBSP}%`,
    move: "baissé de 1 à 2 %",
    test: (m) => m.direction === "down" && m.percent <= -1,
  },
  {
    label: `${MINUS}1 à 0${NBSP}%`,
    move: "baissé de moins de 1 %",
    test: (m) => m.direction === "down",
  },
  { label: `0${NBSP}%`, move: "resté stable", test: (m) => m.direction === "flat" },
  { label: `0 à +1${NBSP}%`, move: "monté de moins de 1 %", test: (m) => m.percent < 1 },
  { label: `+1 à +2${NBSP}%`, move: "monté de 1 à 2 %", test: (m) => m.percent < 2 },
  { label: `+2 à +5${NBSP}%`, move: "monté de 2 à 5 %", test: (m) => m.percent < 5 },
  { label: `+5 à +10${NBSP}%`, move: "monté de 5 à 10 %", test: (m) => m.percent < 10 },
  { label: `≥ +10${NBSP}%`, move: "monté de 10 % ou plus", test: () => true },
];

/** The histogram's 11 bins: each market in the first bin whose test it meets. */
export function histogram(markets: readonly CountedMarket[]): Bin[] {
  const counts = BINS.map(() => 0);
  for (const m of markets) {
    const index = BINS.findIndex((b) => b.test(m));
    counts[index] = (counts[index] ?? 0) + 1;
  }
  return BINS.map((b, i) => ({
    label: b.label,
    move: b.move.replaceAll(" %", `${NBSP}%`),
    count: counts[i] ?? 0,
  }));
}

export function median(values: readonly number[]): number | null {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1
    ? (sorted[middle] as number)
    : ((sorted[middle - 1] as number) + (sorted[middle] as number)) / 2;
}

export const SCATTER = {
  width: 960,
  height: 300,
  left: 52,
  right: 16,
  top: 12,
  bottom: 34,
} as const;

export interface ScatterPoint {
  readonly x: number;
  readonly y: number;
  readonly market: CountedMarket;
}

export interface Scatter {
  readonly points: readonly ScatterPoint[];
  readonly minLog: number;
  readonly maxLog: number;
  readonly ticks: readonly { x: number; value: number }[];
  readonly yOf: (percent: number) => number;
}

/**
 * The log-x scatter of change against volume. A volume of 0 or less has no logarithm: such
 * markets are left out of the points and of the range.
 */
export function scatter(markets: readonly CountedMarket[]): Scatter {
  const placed = markets.filter((m) => m.volume > 0 && Number.isFinite(m.volume));
  const logs = placed.map((m) => Math.log10(m.volume));
  let minLog = logs.length ? Math.floor(Math.min(...logs)) : 0;
  let maxLog = logs.length ? Math.ceil(Math.max(...logs)) : 1;
  if (maxLog - minLog < 1) maxLog = minLog + 1;
  if (!Number.isFinite(minLog)) minLog = 0;
  const { width, height, left, right, top, bottom } = SCATTER;
  const xOf = (log: number) => left + ((log - minLog) / (maxLog - minLog)) * (width - left - right);
  const yOf = (percent: number) => {
    const clamped = Math.max(-20, Math.min(20, percent));
    return top + ((20 - clamped) / 40) * (height - top - bottom);
  };
  const ticks = [1e3, 1e5, 1e7, 1e9]
    .filter((v) => Math.log10(v) >= minLog && Math.log10(v) <= maxLog)
    .map((v) => ({ x: xOf(Math.log10(v)), value: v }));
  return {
    points: placed.map((m, i) => ({ x: xOf(logs[i] as number), y: yOf(m.percent), market: m })),
    minLog,
    maxLog,
    ticks,
    yOf,
  };
}

/** Markets of at least 1 M$ traded: the 10 largest rises and falls. */
export function biggestMoves(markets: readonly CountedMarket[]): {
  rises: CountedMarket[];
  falls: CountedMarket[];
} {
  const big = markets.filter((m) => m.volume >= 1_000_000);
  return {
    rises: big
      .filter((m) => m.direction === "up")
      .sort((a, b) => b.percent - a.percent)
      .slice(0, 10),
    falls: big
      .filter((m) => m.direction === "down")
      .sort((a, b) => a.percent - b.percent)
      .slice(0, 10),
  };
}

export interface CategoryRow {
  readonly category: MarketCategory;
  readonly listed: number;
  readonly volume: number;
  readonly counted: number;
  readonly up: number;
  readonly down: number;
  readonly flat: number;
  readonly best: CountedMarket | null;
  readonly worst: CountedMarket | null;
}

export function byCategory(markets: readonly CountedMarket[]): CategoryRow[] {
  type Row = { -readonly [K in keyof Omit<CategoryRow, "category">]: CategoryRow[K] };
  const rows = new Map<MarketCategory, Row>();
  for (const m of markets) {
    const row: Row = rows.get(m.category) ?? {
      listed: 0,
      volume: 0,
      counted: 0,
      up: 0,
      down: 0,
      flat: 0,
      best: null,
      worst: null,
    };
    row.listed += 1;
    row.volume += m.volume;
    row.counted += 1;
    row[m.direction] += 1;
    if (m.direction === "up" && (!row.best || m.percent > row.best.percent)) row.best = m;
    if (m.direction === "down" && (!row.worst || m.percent < row.worst.percent)) row.worst = m;
    rows.set(m.category, row);
  }
  return [...rows.entries()]
    .map(([category, r]) => ({ category, ...r }))
    .sort((a, b) => b.volume - a.volume);
}
