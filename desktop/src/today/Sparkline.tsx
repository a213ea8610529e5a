import { useEffect, useRef, useState } from "react";
import { array, field, text } from "../foundation/readers";
import { apiClient } from "../foundation/service";
import { usePoll } from "../kit/poller";

const HEIGHT = 30;

/** The points of a sparkline: closes over the width, top 2 px to bottom 28 px. */
export function sparkPoints(closes: readonly number[], width: number): string {
  if (closes.length < 2) return `0,${HEIGHT / 2} ${width},${HEIGHT / 2}`;
  const min = Math.min(...closes);
  const max = Math.max(...closes);
  const span = max - min || 1;
  return closes
    .map((c, i) => {
      const x = (i / (closes.length - 1)) * width;
      const y = 28 - ((c - min) / span) * 26;
      return `${x.toFixed(1)},${y.toFixed(1)}`;
    })
    .join(" ");
}

async function readCloses(coin: string, signal: AbortSignal): Promise<number[]> {
  const answer = await apiClient.getJson(
    `/api/candles?coin=${encodeURIComponent(coin)}&interval=15m&limit=96`,
    signal,
  );
  return array(field(field(answer, "candles"), "c")).map((c) => Number(text(c)));
}

/** A watched coin's last day in 15-minute closes; idle (a flat line) when not shown. */
export function Sparkline({ coin, index, live }: { coin: string; index: number; live: boolean }) {
  const box = useRef<SVGSVGElement>(null);
  const [width, setWidth] = useState(100);
  const [ready, setReady] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setReady(true), 150 * index);
    return () => clearTimeout(timer);
  }, [index]);
  useEffect(() => {
    const node = box.current;
    if (!node || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => {
      if (entry && entry.contentRect.width > 0) setWidth(entry.contentRect.width);
    });
    observer.observe(node);
    return () => observer.disconnect();
  }, []);
  const poll = usePoll<number[]>(`spark:${coin}`, {
    enabled: live && ready,
    read: (signal) => readCloses(coin, signal),
    next: () => 300_000,
    retryMs: 60_000,
  });
  const closes = live ? (poll.value ?? []) : [];
  const up = closes.length > 1 && (closes.at(-1) as number) >= (closes[0] as number);
  return (
    <svg
      ref={box}
      className="today-spark"
      width="100%"
      height={HEIGHT}
      aria-hidden="true"
      preserveAspectRatio="none"
      viewBox={`0 0 ${width} ${HEIGHT}`}
    >
      <polyline
        points={sparkPoints(closes, width)}
        fill="none"
        className={
          closes.length < 2 ? "today-spark-idle" : up ? "today-spark-up" : "today-spark-down"
        }
      />
    </svg>
  );
}
