import { useEffect, useRef } from "react";
import type { ReplayTrade } from "../backtests/replayRecords";
import { replayColours } from "./ReplayChart";

type Props = { trades: readonly ReplayTrade[]; count: number };

/** One tick per trade at its exit, wins above and losses below; drawn again on resize. */
export function ProgressTicks({ trades, count }: Props) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const element = canvas.current;
    if (!element) return;
    const draw = () => {
      const ratio = Math.max(1, Math.round(window.devicePixelRatio || 1));
      const width = Math.round(element.clientWidth * ratio);
      const height = Math.round(element.clientHeight * ratio);
      element.width = width;
      element.height = height;
      const context = element.getContext("2d");
      if (!context) return;
      context.clearRect(0, 0, width, height);
      const tick = 1;
      const half = height / 2;
      for (const trade of trades) {
        const x = Math.round((trade.exitIndex / Math.max(1, count - 1)) * (width - tick));
        context.fillStyle = trade.win ? replayColours.win : replayColours.loss;
        context.fillRect(x, trade.win ? 0 : half, tick, half);
      }
    };
    draw();
    window.addEventListener("resize", draw);
    return () => window.removeEventListener("resize", draw);
  }, [trades, count]);
  return <canvas ref={canvas} className="replay-progress__ticks" />;
}
