import type { ReplayJournal, ReplayTrade } from "../backtests/replayRecords";
import type { Report } from "../backtests/runRecords";

/** A replay journal indexed once, so that every question about a candle is a binary search. */
export interface ReplayModel {
  readonly journal: ReplayJournal;
  /** Candle count N. */
  readonly count: number;
  /** Candle times in seconds, the chart's unit. */
  readonly seconds: readonly number[];
  readonly byExit: readonly ReplayTrade[];
  readonly byEntry: readonly ReplayTrade[];
  readonly exitIndexes: readonly number[];
  readonly entryIndexes: readonly number[];
  /** After k trades in exit order (k = 0…T). */
  readonly cumR: readonly number[];
  readonly peakR: readonly number[];
  readonly maxDrawdownR: readonly number[];
  readonly wins: readonly number[];
  readonly losingRun: readonly number[];
  readonly longest: number;
  readonly verificationIndex: number | null;
  readonly priceDecimals: number;
  readonly overall: Report;
  readonly drawdownPct: readonly number[];
}

const byThenN =
  (key: "exitIndex" | "entryIndex") =>
  (a: ReplayTrade, b: ReplayTrade): number =>
    a[key] - b[key] || a.n - b.n;

/** The number of values ≤ x in a sorted array. */
export function countAtMost(sorted: readonly number[], x: number): number {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if ((sorted[mid] as number) <= x) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** The number of values < x in a sorted array. */
export function countBelow(sorted: readonly number[], x: number): number {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if ((sorted[mid] as number) < x) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

function decimalsOf(value: number): number {
  const text = String(value);
  if (text.includes("e")) return -1;
  const point = text.indexOf(".");
  return point < 0 ? 0 : text.length - point - 1;
}

/** The decimals the closes are written with, sampled, at most 8. */
export function priceDecimals(closes: readonly number[]): number {
  const step = Math.max(1, Math.floor(closes.length / 400));
  let most = 0;
  for (let i = 0; i < closes.length; i += step) {
    most = Math.max(most, decimalsOf(closes[i] as number));
  }
  return Math.min(8, most);
}

export function buildReplayModel(journal: ReplayJournal): ReplayModel {
  const { trades, candles } = journal;
  const byExit = [...trades].sort(byThenN("exitIndex"));
  const byEntry = [...trades].sort(byThenN("entryIndex"));
  // The service's cumulative R holds only when its order is the exit order.
  const sameOrder = byExit.every((trade, k) => trade === trades[k]);
  const cumR = [0];
  const peakR = [0];
  const maxDrawdownR = [0];
  const wins = [0];
  const losingRun = [0];
  let run = 0;
  let longestRun = 0;
  byExit.forEach((trade, k) => {
    const cum = sameOrder ? trade.cumR : (cumR[k] as number) + trade.r;
    const peak = Math.max(peakR[k] as number, cum);
    cumR.push(cum);
    peakR.push(peak);
    maxDrawdownR.push(Math.max(maxDrawdownR[k] as number, peak - cum));
    wins.push((wins[k] as number) + (trade.win ? 1 : 0));
    run = trade.net < 0 ? run + 1 : 0;
    longestRun = Math.max(longestRun, run);
    losingRun.push(longestRun);
  });
  const from = journal.verificationFromMs;
  const found = from === null ? -1 : candles.t.findIndex((t) => t >= from);
  return {
    journal,
    count: candles.t.length,
    seconds: candles.t.map((t) => Math.floor(t / 1000)),
    byExit,
    byEntry,
    exitIndexes: byExit.map((trade) => trade.exitIndex),
    entryIndexes: byEntry.map((trade) => trade.entryIndex),
    cumR,
    peakR,
    maxDrawdownR,
    wins,
    losingRun,
    longest: trades.reduce((most, t) => Math.max(most, t.exitIndex - t.entryIndex), 0),
    verificationIndex: found < 0 ? null : found,
    priceDecimals: priceDecimals(candles.c),
    overall: journal.overall,
    drawdownPct: journal.drawdownPct,
  };
}

export const closedAt = (m: ReplayModel, i: number) => countAtMost(m.exitIndexes, i);
export const enteredAt = (m: ReplayModel, i: number) => countAtMost(m.entryIndexes, i);

/** The trade in position at candle i, if any. */
export function openAt(m: ReplayModel, i: number): ReplayTrade | null {
  for (let k = enteredAt(m, i) - 1; k >= 0; k--) {
    const trade = m.byEntry[k] as ReplayTrade;
    if (trade.entryIndex < i - m.longest) break;
    if (trade.exitIndex > i) return trade;
  }
  return null;
}

/** Trades drawn in the window [a, b] with the cursor at c. */
export function tradesIn(m: ReplayModel, a: number, b: number, c: number): ReplayTrade[] {
  const out: ReplayTrade[] = [];
  const first = countBelow(m.entryIndexes, a - m.longest);
  const last = enteredAt(m, Math.min(b, c));
  for (let k = first; k < last; k++) {
    const trade = m.byEntry[k] as ReplayTrade;
    if (trade.exitIndex >= a) out.push(trade);
  }
  return out;
}

export function nextTrade(m: ReplayModel, cursor: number): ReplayTrade | null {
  return m.byEntry[enteredAt(m, cursor)] ?? null;
}

export function previousTrade(m: ReplayModel, cursor: number): ReplayTrade | null {
  return m.byEntry[countBelow(m.entryIndexes, cursor) - 1] ?? null;
}

/** The target of a trade at candle i: the last path point before min(i, exit), else at entry. */
export function targetAt(trade: ReplayTrade, i: number): number | null {
  const path = trade.targetPath;
  if (!path) return trade.targetAtEntry;
  const limit = Math.min(i, trade.exitIndex);
  let value = trade.targetAtEntry;
  for (const [index, v] of path) {
    if (index >= limit) break;
    value = v;
  }
  return value;
}

/**
 * The target's levels from the entry candle to the cursor: each step starts on a candle and holds
 * until the next; a following target steps on the candle after each path point.
 */
export function targetSteps(trade: ReplayTrade, cursor: number): { from: number; value: number }[] {
  const first = targetAt(trade, trade.entryIndex);
  const steps = first === null ? [] : [{ from: trade.entryIndex, value: first }];
  const limit = Math.min(cursor, trade.exitIndex);
  for (const [index, value] of trade.targetPath ?? []) {
    const from = Math.max(index + 1, trade.entryIndex);
    if (from > limit) break;
    const last = steps.at(-1);
    if (last && last.from === from) last.value = value;
    else if (!last || last.value !== value) steps.push({ from, value });
  }
  return steps;
}

export interface ReplayStats {
  readonly closed: number;
  readonly total: number;
  readonly wins: number;
  readonly winRatePct: number | null;
  readonly totalR: number;
  readonly expectancyR: number | null;
  readonly maxDrawdownR: number;
  readonly currentDrawdownR: number;
  readonly capitalDrawdownPct: number | null;
  readonly losingRun: number;
  readonly complete: boolean;
}

export function statsAt(m: ReplayModel, i: number): ReplayStats {
  const closed = closedAt(m, i);
  const total = m.byExit.length;
  const cum = m.cumR[closed] as number;
  const complete = closed === total && i >= m.count - 1;
  const live: ReplayStats = {
    closed,
    total,
    wins: m.wins[closed] as number,
    winRatePct: closed === 0 ? null : ((m.wins[closed] as number) / closed) * 100,
    totalR: cum,
    expectancyR: closed === 0 ? null : cum / closed,
    maxDrawdownR: m.maxDrawdownR[closed] as number,
    currentDrawdownR: (m.peakR[closed] as number) - cum,
    capitalDrawdownPct: m.drawdownPct[i] ?? null,
    losingRun: m.losingRun[closed] as number,
    complete,
  };
  if (!complete) return live;
  const o = m.overall;
  return {
    ...live,
    closed: o.trades,
    wins: o.wins,
    winRatePct: o.winRatePct,
    totalR: o.totalR,
    expectancyR: o.expectancyR,
    capitalDrawdownPct: o.maxDrawdownPct,
  };
}
