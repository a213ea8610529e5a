import {
  CandlestickSeries,
  createChart,
  createSeriesMarkers,
  type IChartApi,
  type ISeriesApi,
  type ISeriesMarkersPluginApi,
  LineSeries,
  LineStyle,
  LineType,
  type SeriesMarker,
  type Time,
  type UTCTimestamp,
} from "lightweight-charts";
import { forwardRef, useEffect, useImperativeHandle, useRef } from "react";
import { fixed, signed } from "../../kit/formats/numberFormats";
import { DrawdownBands } from "./drawdownBands";
import { OpenTradeLines } from "./openTradeLines";
import { closedAt, enteredAt, openAt, type ReplayModel, tradesIn } from "./replayModel";
import { TradeBoxes } from "./tradeBoxes";

/** The player's colours. */
export const replayColours = {
  cumR: "#ffd166",
  zero: "rgba(184, 165, 149, 0.55)",
  entry: "#ff9f1c",
  win: "#3ddc97",
  loss: "#ff4d6d",
  stop: "rgba(255, 77, 109, 0.85)",
  target: "rgba(61, 220, 151, 0.85)",
} as const;

const PLAY_WINDOW = 1200;
const PAUSE_WINDOW = 4000;
const MAX_LOADED = 3000;
const JUMP = 400;
const RIGHT_OFFSET = 4;
const MAX_HELD = 120_000;
const WIDEN_EDGE = 40;
const WIDEN_WAIT_MS = 120;
const WIDEN_STEP = 6000;

export type ReplayChartHandle = {
  /** Shows the candles up to `cursor`; while playing the view follows it over `width` bars. */
  show(cursor: number, playing: boolean, width: number, selected: number | null): void;
  /** The visible width in bars, without the right offset, within [20, 1180]. */
  visibleWidth(): number;
  setInteractive(on: boolean): void;
  /** Brings an opened trade into view, from a little before its entry to its exit (or the cursor). */
  reveal(entryIndex: number, exitIndex: number, cursor: number): void;
};

type Props = {
  model: ReplayModel;
  /** A click on a candle (its index), handed to the player, which ignores it while playing. */
  onCandle: (index: number) => void;
};

/** The price pane and the cumulative R pane, holding only the candles from the window start to the cursor. */
export const ReplayChart = forwardRef<ReplayChartHandle, Props>(function ReplayChart(
  { model, onCandle },
  ref,
) {
  const box = useRef<HTMLDivElement>(null);
  const parts = useRef<{
    chart: IChartApi;
    candles: ISeriesApi<"Candlestick">;
    r: ISeriesApi<"Line">;
    markers: ISeriesMarkersPluginApi<Time>;
    boxes: TradeBoxes;
    open: OpenTradeLines;
    bands: DrawdownBands;
  } | null>(null);
  const window = useRef({ start: 0, end: -1, markerKey: "", cursor: -1, playing: false });
  const onCandleRef = useRef(onCandle);
  onCandleRef.current = onCandle;
  // The selected trade, as the player last showed it.
  const selectedRef = useRef<number | null>(null);
  // Loads further back when the paused view nears the window's start (set with the handle).
  const widenRef = useRef<() => void>(() => undefined);

  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const decimals = model.priceDecimals;
    const chart = createChart(element, {
      autoSize: true,
      layout: {
        background: { color: "transparent" },
        textColor: "#d6ccc1",
        fontSize: 11,
        fontFamily: "var(--font-mono, monospace)",
        attributionLogo: false,
      },
      localization: { locale: "fr-FR" },
      grid: {
        vertLines: { color: "rgba(255, 248, 236, 0.05)" },
        horzLines: { color: "rgba(255, 248, 236, 0.05)" },
      },
      rightPriceScale: { borderColor: "rgba(255, 248, 236, 0.12)" },
      timeScale: {
        borderColor: "rgba(255, 248, 236, 0.12)",
        timeVisible: true,
        secondsVisible: false,
        rightOffset: RIGHT_OFFSET,
        shiftVisibleRangeOnNewBar: false,
      },
      crosshair: {
        vertLine: { color: "rgba(255, 209, 102, 0.45)" },
        horzLine: { color: "rgba(255, 209, 102, 0.45)" },
      },
    });
    const candles = chart.addSeries(CandlestickSeries, {
      upColor: "#3ddc97",
      downColor: "#ff4d6d",
      wickUpColor: "#3ddc97",
      wickDownColor: "#ff4d6d",
      borderVisible: false,
      lastValueVisible: false,
      priceLineVisible: false,
      priceFormat: { type: "price", precision: decimals, minMove: 10 ** -decimals },
    });
    const r = chart.addSeries(
      LineSeries,
      {
        color: replayColours.cumR,
        lineWidth: 2,
        lineType: LineType.WithSteps,
        crosshairMarkerRadius: 3,
        lastValueVisible: false,
        priceLineVisible: false,
        priceFormat: {
          type: "custom",
          minMove: 0.001,
          formatter: (v: number) => `${signed(v, 2)} R`,
        },
        autoscaleInfoProvider: (
          base: () => { priceRange: { minValue: number; maxValue: number } } | null,
        ) => {
          const found = base();
          if (!found) return { priceRange: { minValue: -1, maxValue: 1 } };
          return {
            priceRange: {
              minValue: Math.min(0, found.priceRange.minValue),
              maxValue: Math.max(0, found.priceRange.maxValue),
            },
          };
        },
      },
      1,
    );
    r.createPriceLine({
      price: 0,
      color: replayColours.zero,
      lineStyle: LineStyle.Dashed,
      lineWidth: 1,
      axisLabelVisible: false,
      title: "0 R",
    });
    const panes = chart.panes();
    panes[0]?.setStretchFactor(65);
    panes[1]?.setStretchFactor(35);
    const markers = createSeriesMarkers(candles, []);
    const boxes = new TradeBoxes();
    candles.attachPrimitive(boxes);
    const open = new OpenTradeLines();
    candles.attachPrimitive(open);
    const bands = new DrawdownBands();
    r.attachPrimitive(bands);
    parts.current = { chart, candles, r, markers, boxes, open, bands };
    let widenTimer: ReturnType<typeof setTimeout> | null = null;
    chart.timeScale().subscribeVisibleLogicalRangeChange((range) => {
      if (!range || window.current.playing || range.from > WIDEN_EDGE) return;
      if (widenTimer !== null) clearTimeout(widenTimer);
      widenTimer = setTimeout(() => {
        widenTimer = null;
        widenRef.current();
      }, WIDEN_WAIT_MS);
    });
    chart.subscribeClick((param) => {
      if (param.logical === undefined || param.logical === null) return;
      onCandleRef.current(Math.round(param.logical) + window.current.start);
    });
    return () => {
      if (widenTimer !== null) clearTimeout(widenTimer);
      parts.current = null;
      window.current = { start: 0, end: -1, markerKey: "", cursor: -1, playing: false };
      chart.remove();
    };
  }, [model]);

  useImperativeHandle(ref, () => {
    const time = (i: number) => model.seconds[i] as UTCTimestamp;
    const candle = (i: number) => ({
      time: time(i),
      open: model.journal.candles.o[i] as number,
      high: model.journal.candles.h[i] as number,
      low: model.journal.candles.l[i] as number,
      close: model.journal.candles.c[i] as number,
    });
    const rPoint = (i: number) => ({
      time: time(i),
      value: model.cumR[closedAt(model, i)] as number,
    });

    const load = (start: number, end: number) => {
      const p = parts.current;
      if (!p) return;
      const bars = [];
      const rs = [];
      for (let i = start; i <= end; i++) {
        bars.push(candle(i));
        rs.push(rPoint(i));
      }
      p.candles.setData(bars);
      p.r.setData(rs);
      window.current.start = start;
      window.current.end = end;
      window.current.markerKey = "";
    };

    const drawMarkers = (cursor: number) => {
      const p = parts.current;
      if (!p) return;
      const { start, end } = window.current;
      const key = `${enteredAt(model, cursor)}:${closedAt(model, cursor)}:${start}:${selectedRef.current}`;
      if (key === window.current.markerKey) return;
      window.current.markerKey = key;
      const list: SeriesMarker<Time>[] = [];
      for (const t of tradesIn(model, start, end, cursor)) {
        const long = t.side === "long";
        if (t.entryIndex >= start) {
          list.push({
            time: time(t.entryIndex),
            position: long ? "belowBar" : "aboveBar",
            shape: long ? "arrowUp" : "arrowDown",
            color: replayColours.entry,
          });
        }
        if (t.exitIndex <= cursor && t.exitIndex >= start) {
          list.push({
            time: time(t.exitIndex),
            position: long ? "aboveBar" : "belowBar",
            shape: "circle",
            size: 0.6,
            color: t.win ? replayColours.win : replayColours.loss,
            text: `${t.win ? "✓" : "✗"} ${signed(t.r, 2)} R`,
          });
        }
      }
      list.sort((a, b) => (a.time as number) - (b.time as number));
      p.markers.setMarkers(list);
    };

    // Every frame: the veil, the open trade's lines and the drawdown bands follow the cursor.
    const drawScenes = (cursor: number) => {
      const p = parts.current;
      if (!p) return;
      const { start, end } = window.current;
      const veil = { verificationIndex: model.verificationIndex, cursor, windowStart: start };
      p.boxes.set({
        ...veil,
        closed: tradesIn(model, start, end, cursor).filter((t) => t.exitIndex <= cursor),
        selected: selectedRef.current,
        time,
      });
      p.open.set({ trade: openAt(model, cursor), cursor, windowStart: start, time });
      p.bands.set({ ...veil, model, time });
    };

    // Paused and scrolled back near the window's start: after 120 ms of stillness, load further
    // back and keep the view where it is.
    const widen = () => {
      const p = parts.current;
      const w = window.current;
      if (!p || w.playing || w.start === 0 || w.end - w.start + 1 >= MAX_HELD) return;
      const range = p.chart.timeScale().getVisibleLogicalRange();
      if (!range || range.from > WIDEN_EDGE) return;
      const before = w.start;
      load(Math.max(0, before - WIDEN_STEP, w.cursor - MAX_HELD + 1), w.end);
      drawMarkers(w.cursor);
      drawScenes(w.cursor);
      const shift = before - window.current.start;
      p.chart
        .timeScale()
        .setVisibleLogicalRange({ from: range.from + shift, to: range.to + shift });
    };
    widenRef.current = widen;

    return {
      show(cursor, playing, width, selected) {
        selectedRef.current = selected;
        const p = parts.current;
        if (!p || model.count === 0) return;
        const w = window.current;
        const size = playing ? PLAY_WINDOW : PAUSE_WINDOW;
        if (w.end < 0 || cursor < w.end || cursor - w.end > JUMP || cursor < w.start) {
          load(Math.max(0, cursor - size + 1), cursor);
        } else {
          for (let i = w.end + 1; i <= cursor; i++) {
            p.candles.update(candle(i));
            p.r.update(rPoint(i));
          }
          w.end = cursor;
          if (w.end - w.start + 1 > MAX_LOADED) load(Math.max(0, cursor - PLAY_WINDOW + 1), cursor);
          else if (!playing && w.start > 0 && w.end - w.start + 1 < PAUSE_WINDOW) {
            // Paused: room to look back without reloading on the first scroll.
            const range = p.chart.timeScale().getVisibleLogicalRange();
            const before = w.start;
            load(Math.max(0, cursor - PAUSE_WINDOW + 1), cursor);
            if (range)
              p.chart.timeScale().setVisibleLogicalRange({
                from: range.from + before - window.current.start,
                to: range.to + before - window.current.start,
              });
          }
        }
        w.cursor = cursor;
        w.playing = playing;
        drawMarkers(cursor);
        drawScenes(cursor);
        const last = cursor - window.current.start;
        const scale = p.chart.timeScale();
        if (playing)
          scale.setVisibleLogicalRange({ from: last - width + 1, to: last + RIGHT_OFFSET });
        else {
          // Paused: a seek, a step or a trade jump brings the cursor back into view.
          const range = scale.getVisibleLogicalRange();
          if (!range || last < range.from || last > range.to - RIGHT_OFFSET + 0.5) {
            const bars = range
              ? Math.max(20, Math.round(range.to - range.from - RIGHT_OFFSET))
              : width;
            scale.setVisibleLogicalRange({ from: last - bars + 1, to: last + RIGHT_OFFSET });
          }
        }
      },
      visibleWidth() {
        const range = parts.current?.chart.timeScale().getVisibleLogicalRange();
        const bars = range ? range.to - range.from - RIGHT_OFFSET : 150;
        return Math.min(1180, Math.max(20, Math.round(bars)));
      },
      reveal(entryIndex, exitIndex, cursor) {
        const p = parts.current;
        if (!p || model.count === 0) return;
        const m = Math.max(0, entryIndex - 12);
        if (m < window.current.start) load(Math.max(0, m - 2000, cursor - MAX_HELD + 1), cursor);
        const start = window.current.start;
        const to = Math.max(m + 20, Math.min(cursor, exitIndex + 12) + 2);
        p.chart.timeScale().setVisibleLogicalRange({ from: m - start, to: to - start });
      },
      setInteractive(on) {
        parts.current?.chart.applyOptions({ handleScroll: on, handleScale: on });
      },
    };
  }, [model]);

  return (
    <div
      ref={box}
      className="replay-chart"
      role="img"
      aria-label="Graphique des prix, et courbe du R cumulé en dessous, jusqu'au curseur de lecture"
      data-price-decimals={fixed(model.priceDecimals)}
    />
  );
});
