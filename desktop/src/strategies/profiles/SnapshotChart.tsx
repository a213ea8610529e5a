import {
  CandlestickSeries,
  createChart,
  type IChartApi,
  LineSeries,
  type Time,
  type UTCTimestamp,
} from "lightweight-charts";
import { useLayoutEffect, useRef } from "react";
import { intervalLabel, priceText } from "./profileLabels";
import type { MarketSnapshot, SnapshotSeries } from "./profileRecords";
import { linePoints, snapshotPanes } from "./snapshotPanes";

const LINE_COLOURS = ["#ffd166", "#8fb8ff", "#ff9f1c", "#6fcf8f", "#ff6b5b", "#cdbba3"];

function IntervalChart({ series, hiddenDates }: { series: SnapshotSeries; hiddenDates: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  const panes = snapshotPanes(series);

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const layout = snapshotPanes(series);
    const chart: IChartApi = createChart(element, {
      autoSize: true,
      layout: {
        background: { color: "transparent" },
        textColor: "#978670",
        fontFamily: "IBM Plex Mono, monospace",
        attributionLogo: false,
      },
      localization: {
        locale: "fr-FR",
        // A blind situation's times are shifted: its axis shows no date.
        timeFormatter: (time: Time) =>
          hiddenDates
            ? ""
            : new Date(Number(time) * 1000).toISOString().slice(0, 16).replace("T", " "),
      },
      grid: {
        vertLines: { color: "rgba(255, 209, 102, 0.06)" },
        horzLines: { color: "rgba(255, 209, 102, 0.06)" },
      },
      timeScale: { borderVisible: false, visible: !hiddenDates, timeVisible: true },
      rightPriceScale: { borderVisible: false },
    });
    const candles = chart.addSeries(CandlestickSeries, {
      upColor: "#6fcf8f",
      downColor: "#ff6b5b",
      wickUpColor: "#6fcf8f",
      wickDownColor: "#ff6b5b",
      borderVisible: false,
    });
    candles.setData(
      series.candles.map((c) => ({
        time: Math.floor(c.t / 1000) as UTCTimestamp,
        open: c.o,
        high: c.h,
        low: c.l,
        close: c.c,
      })),
    );
    series.lines.forEach((line, i) => {
      const s = chart.addSeries(
        LineSeries,
        {
          color: LINE_COLOURS[i % LINE_COLOURS.length],
          lineWidth: 1,
          priceLineVisible: false,
          lastValueVisible: false,
          title: line.label,
        },
        layout.paneOf(line),
      );
      s.setData(
        linePoints(series, line.values).map((p) => ({
          time: p.time as UTCTimestamp,
          value: p.value,
        })),
      );
    });
    chart.panes().forEach((pane, i) => {
      pane.setHeight(layout.heights[i] ?? 110);
    });
    chart.timeScale().fitContent();
    return () => chart.remove();
  }, [series, hiddenDates]);

  return (
    <figure className="profiles-chart">
      <figcaption>
        {intervalLabel[series.interval]}
        {series.gaps > 0 ? ` · ${series.gaps} bougie(s) manquante(s)` : ""}
        {series.warming.length > 0 ? ` · en chauffe : ${series.warming.join(", ")}` : ""}
      </figcaption>
      <div ref={box} style={{ height: panes.totalPx }} data-panes={panes.heights.join(",")} />
    </figure>
  );
}

/** The candles and indicator lines of every interval, and the text the AI reads. */
export function SnapshotChart({ snapshot }: { snapshot: MarketSnapshot }) {
  const hidden = snapshot.at === 0;
  return (
    <div className="profiles-snapshot">
      <p>
        {snapshot.market} · {snapshot.atLabel} · prix {priceText(snapshot.price)} (
        {intervalLabel[snapshot.priceInterval]})
        {snapshot.funding ? ` · financement ${snapshot.funding.ratePct.replace(".", ",")} %` : ""}
      </p>
      {snapshot.series.map((s) => (
        <IntervalChart key={s.interval} series={s} hiddenDates={hidden} />
      ))}
      <details>
        <summary>Le texte que lit l'IA</summary>
        <pre className="profiles-text">{snapshot.text}</pre>
      </details>
    </div>
  );
}
