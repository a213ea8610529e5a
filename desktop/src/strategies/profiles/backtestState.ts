import type { AiBacktest, BacktestList } from "./profileRecords";

export const BACKTEST_POLL_MS = 3000;
export const PERIODS = [1, 3, 7, 14] as const;

export function backtestNext(b: AiBacktest): number | null {
  return b.status === "running" ? BACKTEST_POLL_MS : null;
}

/** A finished backtest is never turned back to running by an older read. */
export function backtestSupersedes(next: AiBacktest, current: AiBacktest): boolean {
  if (next.backtestId !== current.backtestId) return true;
  return (
    !(current.status === "done" && next.status !== "done") && next.obtained >= current.obtained
  );
}

export function defaultDays(list: BacktestList | undefined): number {
  const d = list?.defaultDays;
  return d !== undefined && (PERIODS as readonly number[]).includes(d) ? d : 7;
}

/** The equity pairs as numbers for the chart (the texts stay the figures shown). */
export function equityNumbers(equity: readonly [number, string][]): [number, number][] {
  return equity.map(([t, v]) => [t, Number(v)]);
}
