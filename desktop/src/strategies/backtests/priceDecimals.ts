import type { Trade } from "./runRecords";

/** One number of decimals for every price of a table, from its largest price. */
export function commonPriceDecimals(
  trades: readonly Pick<Trade, "entryPrice" | "stop" | "exitPrice">[],
): number {
  let largest = 0;
  for (const trade of trades) {
    largest = Math.max(
      largest,
      Math.abs(trade.entryPrice),
      Math.abs(trade.stop),
      Math.abs(trade.exitPrice),
    );
  }
  if (largest === 0) return 2;
  const digits = Math.floor(Math.log10(largest)) + 1;
  return Math.min(8, Math.max(0, 6 - digits));
}
