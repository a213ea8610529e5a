import {
  createChart,
  createSeriesMarkers,
  LineSeries,
  LineStyle,
  type SeriesMarker,
  type Time,
  type UTCTimestamp,
} from "lightweight-charts";
import { useEffect, useMemo, useRef } from "react";
import { signed } from "../../kit/formats/numberFormats";
import { prefersReducedMotion } from "../../kit/reducedMotion";
import type { Point } from "../ghostRecords";
import { COPY_COLOUR, chartBase, TRADER_COLOUR } from "./chartTheme";

export interface CurveEvent {
  readonly at: number;
  readonly text: string;
}

/** Points sorted, one per second (the last), in percent of the start. */
export function curvePoints(curve: readonly Point[]): { time: UTCTimestamp; value: number }[] {
  const bySecond = new Map<number, number>();
  for (const [t, v] of [...curve].sort((a, b) => a[0] - b[0]))
    bySecond.set(Math.floor(t / 1000), v * 100);
  return [...bySecond.entries()].map(([time, value]) => ({ time: time as UTCTimestamp, value }));
}

type Props = {
  trader: readonly Point[];
  copy: readonly Point[];
  traderTitle: string;
  events: readonly CurveEvent[];
  label: string;
};

const REVEAL_MS = 900;

export function CurvesChart({ trader, copy, traderTitle, events, label }: Props) {
  const box = useRef<HTMLDivElement>(null);
  const traderPoints = useMemo(() => curvePoints(trader), [trader]);
  const copyPoints = useMemo(() => curvePoints(copy), [copy]);
  const enough = traderPoints.length >= 2 || copyPoints.length >= 2;

  useEffect(() => {
    const element = box.current;
    if (!element || !enough) return;
    const chart = createChart(element, { ...chartBase, height: 260 });
    const format = (v: number) => `${signed(v, 1)}\u00a0%`;
    const range = (base: () => { priceRange: { minValue: number; maxValue: number } } | null) => {
      const found = base();
      if (!found) return { priceRange: { minValue: -1, maxValue: 1 } };
      return {
        priceRange: {
          minValue: Math.min(0, found.priceRange.minValue),
          maxValue: Math.max(0, found.priceRange.maxValue),
        },
      };
    };
    const common = {
      priceFormat: { type: "custom" as const, minMove: 0.1, formatter: format },
      autoscaleInfoProvider: range,
      priceLineVisible: false,
      lastValueVisible: false,
    };
    const traderLine = chart.addSeries(LineSeries, {
      ...common,
      color: TRADER_COLOUR,
      lineWidth: 2,
      lineStyle: LineStyle.Dashed,
    });
    const copyLine = chart.addSeries(LineSeries, { ...common, color: COPY_COLOUR, lineWidth: 2 });
    copyLine.createPriceLine({
      price: 0,
      color: "rgba(255, 248, 236, 0.35)",
      lineStyle: LineStyle.Dashed,
      lineWidth: 1,
      axisLabelVisible: false,
    });
    const markers: SeriesMarker<Time>[] = events
      .map((e) => ({
        time: Math.floor(e.at / 1000) as UTCTimestamp,
        position: "aboveBar" as const,
        shape: "square" as const,
        color: COPY_COLOUR,
        text: e.text,
      }))
      .sort((a, b) => a.time - b.time);
    const finish = () => {
      traderLine.setData(traderPoints);
      copyLine.setData(copyPoints);
      traderLine.applyOptions({ title: traderTitle, lastValueVisible: true });
      copyLine.applyOptions({ title: "Copie fantôme", lastValueVisible: true });
      createSeriesMarkers(copyLine, markers);
      chart.timeScale().fitContent();
    };
    // The lines draw from left to right once a quarter of the chart is seen, at once under
    // reduced motion.
    let frame = 0;
    let observer: IntersectionObserver | null = null;
    const reveal = () => {
      const start = performance.now();
      const step = (now: number) => {
        const t = Math.min(1, (now - start) / REVEAL_MS);
        const eased = 1 - (1 - t) ** 4;
        if (t >= 1) {
          finish();
          return;
        }
        traderLine.setData(
          traderPoints.slice(0, Math.max(1, Math.ceil(traderPoints.length * eased))),
        );
        copyLine.setData(copyPoints.slice(0, Math.max(1, Math.ceil(copyPoints.length * eased))));
        chart.timeScale().fitContent();
        frame = requestAnimationFrame(step);
      };
      frame = requestAnimationFrame(step);
    };
    if (prefersReducedMotion() || typeof IntersectionObserver === "undefined") finish();
    else {
      observer = new IntersectionObserver(
        (entries) => {
          if (entries.some((e) => e.isIntersecting)) {
            observer?.disconnect();
            reveal();
          }
        },
        { threshold: 0.25 },
      );
      observer.observe(element);
    }
    return () => {
      observer?.disconnect();
      cancelAnimationFrame(frame);
      chart.remove();
    };
  }, [traderPoints, copyPoints, events, traderTitle, enough]);

  if (!enough) return <p>Pas assez de points pour tracer ces courbes.</p>;
  return (
    <>
      <div ref={box} role="img" aria-label={label} className="copy-chart" />
      <ul className="copy-legend">
        <li>
          <span className="copy-legend__trader" aria-hidden="true" /> {traderTitle}
          <span className="visually-hidden"> (pointillés)</span>
        </li>
        <li>
          <span className="copy-legend__copy" aria-hidden="true" /> Copie fantôme
          <span className="visually-hidden"> (trait plein)</span>
        </li>
        {events.length > 0 ? (
          <li>
            <span className="copy-legend__event" aria-hidden="true" /> événement de la copie
          </li>
        ) : null}
      </ul>
    </>
  );
}
