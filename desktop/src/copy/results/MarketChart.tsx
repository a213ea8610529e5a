import {
  CandlestickSeries,
  createChart,
  createSeriesMarkers,
  type IChartApi,
  type SeriesMarker,
  type Time,
  type UTCTimestamp,
} from "lightweight-charts";
import {
  forwardRef,
  useEffect,
  useId,
  useImperativeHandle,
  useMemo,
  useRef,
  useState,
} from "react";
import { errorText } from "../../foundation/errorText";
import { useMarketDirectory } from "../../foundation/markets/useMarketDirectory";
import { apiClient } from "../../foundation/service";
import { countedWord, fixed } from "../../kit/formats/numberFormats";
import { isPhoneShell } from "../../kit/phoneShell";
import { usePoll } from "../../kit/poller";
import { SkeletonChart } from "../../kit/Skeleton";
import { readGhostChart } from "../ghostCalls";
import type { MarketChart as ChartRecord } from "../ghostRecords";
import { COPY_COLOUR, chartBase, DOWN_COLOUR, TRADER_COLOUR, UP_COLOUR } from "./chartTheme";
import { priceDecimals, tradeMarkers, tradeRange } from "./marketMarkers";

export interface MarketChartHandle {
  /** Shows a trade: its market chosen, the range around it, the chart scrolled into view. */
  show(coin: string, openMs: number, closeMs: number | null): void;
}

type Props = { runId: string; markets: readonly string[] };

function useMarketName() {
  const directory = useMarketDirectory();
  return (coin: string) => directory?.entries.get(coin)?.name ?? coin;
}

function Candles({
  chart,
  name,
  focus,
}: {
  chart: ChartRecord;
  name: string;
  focus: { openMs: number; closeMs: number | null } | null;
}) {
  const box = useRef<HTMLDivElement>(null);
  const api = useRef<IChartApi | null>(null);
  useEffect(() => {
    const element = box.current;
    if (!element || chart.candles.t.length === 0) return;
    const d = priceDecimals(chart.candles.c);
    const c = createChart(element, {
      ...chartBase,
      height: 320,
      localization: { locale: "fr-FR", priceFormatter: (p: number) => fixed(p, d) },
      // On the phone a vertical drag scrolls the page, never the chart.
      ...(isPhoneShell()
        ? {
            handleScroll: { vertTouchDrag: false },
            handleScale: { axisPressedMouseMove: { time: true, price: false } },
          }
        : {}),
    });
    const series = c.addSeries(CandlestickSeries, {
      upColor: UP_COLOUR,
      downColor: DOWN_COLOUR,
      wickUpColor: UP_COLOUR,
      wickDownColor: DOWN_COLOUR,
      borderVisible: false,
      lastValueVisible: false,
      priceLineVisible: false,
      priceFormat: { type: "price", precision: d, minMove: 10 ** -d },
    });
    const { t, o, h, l, c: close } = chart.candles;
    series.setData(
      t.map((time, i) => ({
        time: Math.floor(time / 1000) as UTCTimestamp,
        open: o[i] as number,
        high: h[i] as number,
        low: l[i] as number,
        close: close[i] as number,
      })),
    );
    const markers: SeriesMarker<Time>[] = tradeMarkers(t, chart.traderTrades, chart.copyTrades).map(
      (m) => ({
        time: Math.floor(m.time / 1000) as UTCTimestamp,
        position: m.position,
        shape: m.shape,
        size: m.size,
        color: m.who === "trader" ? TRADER_COLOUR : COPY_COLOUR,
      }),
    );
    createSeriesMarkers(series, markers);
    c.timeScale().fitContent();
    api.current = c;
    return () => {
      api.current = null;
      c.remove();
    };
  }, [chart]);
  useEffect(() => {
    if (!focus || !api.current) return;
    const range = tradeRange(chart.candles.t, focus.openMs, focus.closeMs);
    if (range) api.current.timeScale().setVisibleLogicalRange(range);
  }, [focus, chart]);
  if (chart.candles.t.length === 0)
    return <p>Aucune bougie enregistrée pour ce marché sur la période.</p>;
  return (
    <div
      ref={box}
      role="img"
      className="copy-chart"
      aria-label={`Prix de ${name} sur la période, avec ${countedWord(chart.traderTrades.length, "trade")} du trader et ${countedWord(chart.copyTrades.length, "trade")} de la copie`}
    />
  );
}

export const MarketChart = forwardRef<MarketChartHandle, Props>(function MarketChart(
  { runId, markets },
  ref,
) {
  const nameOf = useMarketName();
  const [coin, setCoin] = useState(markets[0] ?? "");
  const [focus, setFocus] = useState<{ openMs: number; closeMs: number | null } | null>(null);
  const section = useRef<HTMLElement>(null);
  const selectId = useId();
  const poll = usePoll(`ghost-chart:${runId}:${coin}`, {
    read: (signal) => readGhostChart(apiClient, runId, coin, signal),
    next: () => null,
    retry: false,
    enabled: coin !== "",
  });
  useImperativeHandle(ref, () => ({
    show(c, openMs, closeMs) {
      setCoin(c);
      setFocus({ openMs, closeMs });
      section.current?.scrollIntoView({ behavior: "smooth", block: "start" });
    },
  }));
  const name = coin ? nameOf(coin) : "";
  const chart = poll.value?.coin === coin ? poll.value : undefined;
  const title = `Les trades sur ${name}${chart ? ` · bougies ${chart.interval}, UTC` : ""}`;
  const options = useMemo(
    () => markets.map((m) => ({ coin: m, label: nameOf(m) === m ? m : `${nameOf(m)} (${m})` })),
    [markets, nameOf],
  );
  if (markets.length === 0) return null;
  return (
    <section className="copy-card" ref={section} aria-labelledby={`${selectId}-title`}>
      <h2 id={`${selectId}-title`}>{title}</h2>
      {markets.length > 1 ? (
        <label className="copy-field">
          Marché{" "}
          <select
            value={coin}
            onChange={(e) => {
              setCoin(e.target.value);
              setFocus(null);
            }}
          >
            {options.map((o) => (
              <option key={o.coin} value={o.coin}>
                {o.label}
              </option>
            ))}
          </select>
        </label>
      ) : null}
      {chart ? (
        <>
          <Candles chart={chart} name={name} focus={focus} />
          <ul className="copy-legend">
            <li>▲▼ ouverture du trader</li>
            <li>■ ouverture de la copie</li>
            <li>● clôture (crème : trader, soleil : copie)</li>
          </ul>
        </>
      ) : poll.error ? (
        <div>
          <p className="copy-problem">{errorText(poll.error)}</p>
          <button type="button" className="kit-button" onClick={() => void poll.refresh()}>
            Réessayer
          </button>
        </div>
      ) : (
        <div>
          <p>Lecture des bougies de {name}…</p>
          <SkeletonChart />
        </div>
      )}
    </section>
  );
});
