import {
  AreaSeries,
  createChart,
  type IChartApi,
  type ISeriesApi,
  LineStyle,
  LineType,
  type TickMarkType,
  type Time,
  type UTCTimestamp,
} from "lightweight-charts";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { fixed } from "../../kit/formats/numberFormats";
import { axisLabel, utcDay } from "./utcTime";

type Props = {
  equity: readonly (readonly [number, number])[];
  capital: number;
  verificationFromMs: number | null;
};

const VEIL_LABEL_MIN_PX = 110;

/** Points in seconds, one per second (the later one wins), as the chart requires. */
export function equityPoints(equity: Props["equity"]) {
  const points: { time: UTCTimestamp; value: number }[] = [];
  for (const [ms, value] of equity) {
    const time = Math.floor(ms / 1000) as UTCTimestamp;
    const last = points.at(-1);
    if (last && last.time >= time) {
      if (last.time === time) last.value = value;
      continue;
    }
    points.push({ time, value });
  }
  return points;
}

const DAY_SECONDS = 86400;

/**
 * The equity points with an empty slot at every UTC midnight between them. The chart spaces its
 * slots evenly, so without them a month without trades would be as narrow as an hour between two
 * trades; with them the axis is the calendar, and the verification's share of the width is its
 * share of the period.
 */
export function calendarSlots(points: readonly { time: UTCTimestamp; value: number }[]) {
  const first = points[0];
  const last = points.at(-1);
  if (!first || !last) return [];
  const slots: ({ time: UTCTimestamp; value: number } | { time: UTCTimestamp })[] = [];
  let day = Math.floor(first.time / DAY_SECONDS + 1) * DAY_SECONDS;
  for (const point of points) {
    while (day < point.time) {
      slots.push({ time: day as UTCTimestamp });
      day += DAY_SECONDS;
    }
    if (day === point.time) day += DAY_SECONDS;
    slots.push(point);
  }
  return slots;
}

type Veil = { left: number; width: number; bottom: number } | null;

/** The starting capital's label sits over its line, at the left, clear of both axes. */
const CAPITAL_LABEL_LEFT_PX = 8;

/** The fictitious capital through the period; created once, its data replaced when it changes. */
export function EquityChart({ equity, capital, verificationFromMs }: Props) {
  const box = useRef<HTMLDivElement>(null);
  const chart = useRef<IChartApi | null>(null);
  const series = useRef<ISeriesApi<"Area"> | null>(null);
  const veilFrom = useRef<UTCTimestamp | null>(null);
  const [veil, setVeil] = useState<Veil>(null);
  const capitalRef = useRef(capital);
  capitalRef.current = capital;
  const [capitalTop, setCapitalTop] = useState<number | null>(null);

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const style = getComputedStyle(element);
    const created = createChart(element, {
      autoSize: true,
      layout: {
        background: { color: "transparent" },
        textColor: style.getPropertyValue("--text-faint").trim() || "#978670",
        fontFamily: "IBM Plex Mono, monospace",
        attributionLogo: false,
      },
      localization: {
        locale: "fr-FR",
        priceFormatter: (value: number) => fixed(value, 0),
        timeFormatter: (time: Time) => utcDay(Number(time) * 1000),
      },
      grid: {
        vertLines: { color: "rgba(255, 209, 102, 0.06)" },
        horzLines: { color: "rgba(255, 209, 102, 0.06)" },
      },
      rightPriceScale: { borderVisible: false },
      timeScale: {
        borderVisible: false,
        tickMarkFormatter: (time: Time, mark: TickMarkType) => axisLabel(Number(time), mark),
      },
      handleScroll: false,
      handleScale: false,
    });
    series.current = created.addSeries(AreaSeries, {
      lineColor: "#ffd166",
      lineWidth: 2,
      // The capital moves when a trade closes, and holds between trades.
      lineType: LineType.WithSteps,
      topColor: "rgba(255, 159, 28, 0.35)",
      bottomColor: "rgba(232, 93, 4, 0.02)",
      priceLineVisible: false,
      lastValueVisible: false,
    });
    chart.current = created;
    const place = () => {
      const line = series.current?.priceToCoordinate(capitalRef.current) ?? null;
      setCapitalTop(line);
      const from = veilFrom.current;
      if (from === null) return setVeil(null);
      const left = created.timeScale().timeToCoordinate(from);
      const width = element.clientWidth - created.priceScale("right").width();
      if (left === null) return setVeil(null);
      // The veil stops above the time axis, so its edge never crosses a date.
      const bottom = created.timeScale().height();
      setVeil({ left, width: Math.max(0, width - left), bottom });
    };
    created.timeScale().subscribeSizeChange(place);
    created.timeScale().subscribeVisibleLogicalRangeChange(place);
    return () => {
      created.timeScale().unsubscribeSizeChange(place);
      created.timeScale().unsubscribeVisibleLogicalRangeChange(place);
      created.remove();
      chart.current = null;
      series.current = null;
    };
  }, []);

  useEffect(() => {
    const area = series.current;
    if (!area || !chart.current) return;
    const slots = calendarSlots(equityPoints(equity));
    area.setData(slots);
    for (const line of area.priceLines()) area.removePriceLine(line);
    area.createPriceLine({
      price: capital,
      color: "rgba(246, 234, 216, 0.55)",
      lineWidth: 1,
      lineStyle: LineStyle.Dashed,
      // Named over the line itself (below): a box on the price axis would cover one of its ticks.
      axisLabelVisible: false,
    });
    const fromSeconds = verificationFromMs === null ? null : verificationFromMs / 1000;
    veilFrom.current =
      fromSeconds === null ? null : (slots.find((slot) => slot.time >= fromSeconds)?.time ?? null);
    chart.current.timeScale().fitContent();
    // The price scale settles on the next frame; the capital's label follows it there.
    const frame = requestAnimationFrame(() =>
      setCapitalTop(series.current?.priceToCoordinate(capital) ?? null),
    );
    return () => cancelAnimationFrame(frame);
  }, [equity, capital, verificationFromMs]);

  return (
    <div className="equity-chart">
      <div ref={box} className="equity-chart__canvas" />
      {capitalTop !== null ? (
        <span
          className="equity-chart__capital"
          style={{ top: capitalTop, left: CAPITAL_LABEL_LEFT_PX }}
          aria-hidden="true"
        >
          capital de départ
        </span>
      ) : null}
      {veil && veil.width > 0 ? (
        <div
          className="equity-chart__veil"
          style={{ left: veil.left, width: veil.width, bottom: veil.bottom }}
          aria-hidden="true"
        >
          {veil.width > VEIL_LABEL_MIN_PX ? <span>VÉRIFICATION</span> : null}
        </div>
      ) : null}
    </div>
  );
}
