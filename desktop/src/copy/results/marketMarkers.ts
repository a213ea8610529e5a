import type { ChartTrade } from "../ghostRecords";

export type MarkerShape = "arrowUp" | "arrowDown" | "circle" | "square";
export interface MarkerSpec {
  readonly time: number;
  readonly position: "aboveBar" | "belowBar";
  readonly shape: MarkerShape;
  readonly size: number;
  readonly who: "trader" | "copy";
}

/**
 * The candle holding an instant: the last one starting at or before it. An instant before the
 * first candle (a position taken over from before the period) is put on the first candle, so
 * every trade keeps its marker.
 */
export function candleAt(starts: readonly number[], ms: number): number | null {
  if (starts.length === 0) return null;
  let lo = 0;
  let hi = starts.length - 1;
  if (ms < (starts[0] ?? 0)) return starts[0] ?? null;
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    if ((starts[mid] ?? 0) <= ms) lo = mid;
    else hi = mid - 1;
  }
  return starts[lo] ?? null;
}

/** The markers of the trader's and the copy's trades, by candle, sorted by time. */
export function tradeMarkers(
  starts: readonly number[],
  traderTrades: readonly ChartTrade[],
  copyTrades: readonly ChartTrade[],
): MarkerSpec[] {
  const out: MarkerSpec[] = [];
  const at = (ms: number) => candleAt(starts, ms);
  for (const t of traderTrades) {
    const open = at(t.openMs);
    if (open !== null)
      out.push({
        time: open,
        position: t.side === "long" ? "belowBar" : "aboveBar",
        shape: t.side === "long" ? "arrowUp" : "arrowDown",
        size: 1,
        who: "trader",
      });
    const close = t.closeMs === null ? null : at(t.closeMs);
    if (close !== null)
      out.push({
        time: close,
        position: t.side === "long" ? "aboveBar" : "belowBar",
        shape: "circle",
        size: 0.5,
        who: "trader",
      });
  }
  for (const t of copyTrades) {
    const open = at(t.openMs);
    if (open !== null)
      out.push({
        time: open,
        position: t.side === "long" ? "belowBar" : "aboveBar",
        shape: "square",
        size: 0.7,
        who: "copy",
      });
    const close = t.closeMs === null ? null : at(t.closeMs);
    if (close !== null)
      out.push({
        time: close,
        position: t.side === "long" ? "aboveBar" : "belowBar",
        shape: "circle",
        size: 0.5,
        who: "copy",
      });
  }
  return out.sort((a, b) => a.time - b.time);
}

/** Price decimals: the most among closes sampled every max(1, ⌊n/400⌋) candles, 8 at most. */
export function priceDecimals(closes: readonly number[]): number {
  const step = Math.max(1, Math.floor(closes.length / 400));
  let most = 0;
  for (let i = 0; i < closes.length; i += step) {
    const text = String(closes[i]);
    if (text.includes("e")) return 8;
    const d = text.split(".")[1]?.length ?? 0;
    most = Math.max(most, d);
  }
  return Math.min(8, most);
}

/** The range shown for a trade: 12 candles either side of its opening and closing. */
export function tradeRange(
  starts: readonly number[],
  openMs: number,
  closeMs: number | null,
): { from: number; to: number } | null {
  if (starts.length === 0) return null;
  const firstAtOrAfter = (ms: number) => {
    const i = starts.findIndex((t) => t >= ms);
    return i < 0 ? starts.length - 1 : i;
  };
  const from = Math.max(0, firstAtOrAfter(openMs) - 12 - 1);
  const to = Math.min(starts.length - 1, firstAtOrAfter(closeMs ?? openMs) + 12);
  return { from, to };
}
