import {
  BaselineSeries,
  ColorType,
  createChart,
  LineStyle,
  type UTCTimestamp,
} from "lightweight-charts";
import { useEffect, useRef } from "react";
import { compactDollars } from "../kit/formats/numberFormats";

/** Points in whole seconds, sorted; of several in one second only the last survives. */
export function chartPoints(
  curve: readonly (readonly [number, number])[],
): { time: UTCTimestamp; value: number }[] {
  const bySecond = new Map<number, number>();
  for (const [t, v] of [...curve].sort((a, b) => a[0] - b[0]))
    bySecond.set(Math.floor(t / 1000), v);
  return [...bySecond.entries()].map(([time, value]) => ({ time: time as UTCTimestamp, value }));
}

export function PnlChart({
  curve,
  label,
  hours,
}: {
  curve: readonly (readonly [number, number])[];
  label: string;
  hours: boolean;
}) {
  const box = useRef<HTMLDivElement>(null);
  const enough = chartPoints(curve).length >= 2;
  useEffect(() => {
    const element = box.current;
    const points = chartPoints(curve);
    if (!element || points.length < 2) return;
    const chart = createChart(element, {
      height: 180,
      autoSize: true,
      layout: { background: { type: ColorType.Solid, color: "transparent" } },
      localization: { locale: "fr-FR", priceFormatter: (v: number) => compactDollars(v, true) },
      handleScroll: false,
      handleScale: false,
      timeScale: { timeVisible: hours, fixLeftEdge: true, fixRightEdge: true },
    });
    const series = chart.addSeries(BaselineSeries, {
      baseValue: { type: "price", price: 0 },
      lineWidth: 2,
      lastValueVisible: false,
      priceLineVisible: false,
    });
    series.setData(points);
    series.createPriceLine({
      price: 0,
      lineStyle: LineStyle.Dashed,
      axisLabelVisible: false,
      color: "#888",
      lineWidth: 1,
    });
    chart.timeScale().fitContent();
    return () => chart.remove();
  }, [curve, hours]);
  if (!enough)
    return <p>Pas de courbe : l'historique public du compte ne la donne pas sur cette période.</p>;
  return <div ref={box} role="img" aria-label={label} className="trending-chart" />;
}
