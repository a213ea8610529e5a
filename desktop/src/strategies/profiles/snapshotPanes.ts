import type { SnapshotSeries } from "./profileRecords";

export const PRICE_PANE_PX = 340;
export const INDICATOR_PANE_PX = 110;

/** The panes of one interval: the price with its overlays, then one pane per indicator group. */
export function snapshotPanes(series: SnapshotSeries) {
  const groups: string[] = [];
  for (const line of series.lines) {
    if (!line.overlay && !groups.includes(line.group)) groups.push(line.group);
  }
  return {
    groups,
    paneOf: (line: SnapshotSeries["lines"][number]) =>
      line.overlay ? 0 : groups.indexOf(line.group) + 1,
    heights: [PRICE_PANE_PX, ...groups.map(() => INDICATOR_PANE_PX)],
    totalPx: PRICE_PANE_PX + groups.length * INDICATOR_PANE_PX,
  };
}

/** A line's points in chart seconds, its warm-up (null values) left out. */
export function linePoints(series: SnapshotSeries, values: readonly (number | null)[]) {
  const points: { time: number; value: number }[] = [];
  values.forEach((value, i) => {
    const candle = series.candles[i];
    if (value !== null && candle) points.push({ time: Math.floor(candle.t / 1000), value });
  });
  return points;
}
