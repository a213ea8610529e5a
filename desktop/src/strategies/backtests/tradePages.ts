import { fixed } from "../../kit/formats/numberFormats";
import { TRADES_PER_PAGE } from "./backtestConstants";

export const pageCount = (trades: number) => Math.max(1, Math.ceil(trades / TRADES_PER_PAGE));

/** The trades of one page (1-based). */
export function pageOf<T>(trades: readonly T[], page: number): readonly T[] {
  const start = (page - 1) * TRADES_PER_PAGE;
  return trades.slice(start, start + TRADES_PER_PAGE);
}

/** "Les trades · 500 · les 120 premiers" when the result holds only the first ones. */
export function tradesTitle(tradeCount: number, held: number): string {
  const head = `Les trades · ${fixed(tradeCount)}`;
  return held < tradeCount ? `${head} · les ${fixed(held)} premiers` : head;
}
