import type { ReplayTrade } from "../backtests/replayRecords";
import { closedAt, type ReplayModel } from "./replayModel";

export const SPEEDS = [1, 10, 50, 200, 1000] as const;
export type Speed = (typeof SPEEDS)[number];

/** Where the player stands. The chart follows it; nothing after `cursor` is ever shown. */
export interface Transport {
  readonly cursor: number;
  readonly selected: number | null;
  readonly playing: boolean;
  readonly speed: Speed;
  /** Candles owed to the screen but not yet shown (below one). */
  readonly carry: number;
  /** Played at least once (or opened on a trade): the start cover is gone. */
  readonly started: boolean;
}

export function initialTransport(m: ReplayModel, trade: number | null): Transport {
  const start: Transport = {
    cursor: 0,
    selected: null,
    playing: false,
    speed: 200,
    carry: 0,
    started: false,
  };
  return trade === null ? start : { ...inspect(start, m, trade), started: true };
}

const last = (m: ReplayModel) => Math.max(0, m.count - 1);
const tradeOf = (m: ReplayModel, n: number | null): ReplayTrade | undefined =>
  n === null ? undefined : m.journal.trades.find((t) => t.n === n);

/** Moves the cursor; a selected trade that exits after it is closed. */
export function seek(s: Transport, m: ReplayModel, i: number): Transport {
  const cursor = Math.min(Math.max(0, Math.round(i)), last(m));
  const selected = tradeOf(m, s.selected);
  const keep = selected !== undefined && selected.exitIndex <= cursor;
  return { ...s, cursor, selected: keep ? s.selected : null, carry: 0 };
}

export function play(s: Transport, m: ReplayModel): Transport {
  if (m.count === 0) return s;
  const from = s.cursor >= last(m) ? seek(s, m, 0) : s;
  return { ...from, playing: true, selected: null, started: true, carry: 0 };
}

export const pause = (s: Transport): Transport => ({ ...s, playing: false, carry: 0 });

export const togglePlay = (s: Transport, m: ReplayModel): Transport =>
  s.playing ? pause(s) : play(s, m);

/** One animation frame, `dt` seconds after the previous one. */
export function frame(s: Transport, m: ReplayModel, dt: number): Transport {
  if (!s.playing) return s;
  const carry = s.carry + Math.min(Math.max(dt, 0), 0.1) * s.speed;
  const advance = Math.floor(carry);
  const cursor = Math.min(s.cursor + advance, last(m));
  const atEnd = cursor >= last(m);
  return { ...s, cursor, carry: atEnd ? 0 : carry - advance, playing: !atEnd };
}

/** ← and →: only while paused. */
export function step(s: Transport, m: ReplayModel, delta: 1 | -1): Transport {
  if (s.playing) return s;
  return seek(s, m, s.cursor + delta);
}

export function toEnd(s: Transport, m: ReplayModel): Transport {
  return seek(pause(s), m, last(m));
}

export function jumpTo(s: Transport, m: ReplayModel, trade: ReplayTrade | null): Transport {
  return trade ? seek(s, m, trade.entryIndex) : s;
}

/** Opens a trade: pause, go to its exit when it is still ahead, select it. */
export function inspect(s: Transport, m: ReplayModel, n: number): Transport {
  const trade = tradeOf(m, n);
  if (!trade) return s;
  const paused = pause(s);
  const at = trade.exitIndex > paused.cursor ? seek(paused, m, trade.exitIndex) : paused;
  return { ...at, selected: n };
}

export const closeTrade = (s: Transport): Transport => ({ ...s, selected: null });

export const setSpeed = (s: Transport, speed: Speed): Transport => ({ ...s, speed });

/**
 * The trade a click on candle `candle` opens, while paused: among the trades closed at the cursor
 * within 3 candles of it, those spanning it first, then the exit nearest it (the earlier on a tie).
 */
export function clickedTrade(s: Transport, m: ReplayModel, candle: number): ReplayTrade | null {
  if (s.playing || candle < 0 || candle > s.cursor) return null;
  const closed = m.byExit.slice(0, closedAt(m, s.cursor));
  const near = closed.filter((t) => t.entryIndex - 3 <= candle && candle <= t.exitIndex + 3);
  const spanning = near.filter((t) => t.entryIndex <= candle && candle <= t.exitIndex);
  const pool = spanning.length > 0 ? spanning : near;
  let best: ReplayTrade | null = null;
  for (const t of pool) {
    const d = Math.abs(t.exitIndex - candle);
    if (best === null || d < Math.abs(best.exitIndex - candle)) best = t;
  }
  return best;
}

export function clickChart(s: Transport, m: ReplayModel, candle: number): Transport {
  const trade = clickedTrade(s, m, candle);
  return trade ? inspect(s, m, trade.n) : s;
}
