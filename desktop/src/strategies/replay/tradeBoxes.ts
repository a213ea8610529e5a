import type { IChartApiBase, ISeriesApi, SeriesType, Time } from "lightweight-charts";
import type { ReplayTrade } from "../backtests/replayRecords";
import { type DrawTarget, ScenePrimitive } from "./scenePrimitive";

export const boxColours = {
  winBox: "rgba(61, 220, 151, 0.13)",
  winEdge: "rgba(61, 220, 151, 0.55)",
  lossBox: "rgba(255, 77, 109, 0.13)",
  lossEdge: "rgba(255, 77, 109, 0.55)",
  selected: "#fffdf8",
  veil: "rgba(255, 248, 236, 0.035)",
  veilEdge: "rgba(255, 209, 102, 0.35)",
  veilLabel: "rgba(255, 209, 102, 0.75)",
} as const;

/** The verification in view: its first candle, the cursor and the window's first candle. */
export interface VeilScene {
  verificationIndex: number | null;
  cursor: number;
  windowStart: number;
}

/**
 * The verification veil, on either pane, from half a bar before its first candle to half a bar
 * after the cursor, with a dashed edge where it starts in view; the label only on the price pane.
 */
export function drawVeil(
  context: CanvasRenderingContext2D,
  scene: VeilScene,
  x: (index: number) => number | null,
  half: number,
  h: number,
  v: number,
  label: boolean,
): void {
  const from = scene.verificationIndex;
  if (from === null || from > scene.cursor) return;
  const start = x(Math.max(from, scene.windowStart));
  const end = x(scene.cursor);
  if (start === null || end === null) return;
  const left = (start - half) * h;
  const width = (end - start + 2 * half) * h;
  context.fillStyle = boxColours.veil;
  context.fillRect(left, 0, width, context.canvas.height);
  if (from >= scene.windowStart) {
    context.strokeStyle = boxColours.veilEdge;
    context.lineWidth = h;
    context.setLineDash([4 * h, 4 * h]);
    context.beginPath();
    context.moveTo(left, 0);
    context.lineTo(left, context.canvas.height);
    context.stroke();
    context.setLineDash([]);
  }
  if (label && width > 190 * h) {
    context.fillStyle = boxColours.veilLabel;
    context.font = `${10.5 * v}px monospace`;
    context.fillText("HORS ÉCHANTILLON · VÉRIFICATION", left + 10 * h, 20 * v);
  }
}

/** Half a bar in pixels: half the distance between two bars, 3 when unknown, at least 1. */
export function halfBar(spacing: number): number {
  return Math.max(1, Number.isFinite(spacing) ? spacing / 2 : 3);
}

/** What the drawings show: closed trades in the window, the selection and the verification. */
export interface BoxScene extends VeilScene {
  closed: readonly ReplayTrade[];
  selected: number | null;
  /** Candle time (seconds) of each index. */
  time: (index: number) => Time;
}

/**
 * Drawn beneath the candles: a box per closed trade from entry to exit, between its entry and exit
 * prices, and the verification veil from its first candle to the cursor.
 */
export class TradeBoxes extends ScenePrimitive<BoxScene> {
  constructor() {
    super("bottom");
  }

  protected draw(
    target: DrawTarget,
    chart: IChartApiBase<Time>,
    series: ISeriesApi<SeriesType, Time>,
    scene: BoxScene,
  ): void {
    const scale = chart.timeScale();
    const x = (index: number) => scale.timeToCoordinate(scene.time(index));
    const spacing = scale.options().barSpacing;
    const half = halfBar(spacing);
    // biome-ignore lint/correctness/useHookAtTopLevel: the canvas target's method, not a React hook
    target.useBitmapCoordinateSpace(
      ({ context, horizontalPixelRatio: h, verticalPixelRatio: v }) => {
        for (const trade of scene.closed) {
          const left = x(Math.max(trade.entryIndex, scene.windowStart));
          const right = x(trade.exitIndex);
          const a = series.priceToCoordinate(trade.entryPrice);
          const b = series.priceToCoordinate(trade.exitPrice);
          if (left === null || right === null || a === null || b === null) continue;
          const top = Math.min(a, b);
          const height = Math.max(2, Math.abs(a - b));
          const box = {
            x: (left - half) * h,
            y: top * v,
            w: (right - left + 2 * half) * h,
            hh: height * v,
          };
          context.fillStyle = trade.win ? boxColours.winBox : boxColours.lossBox;
          context.fillRect(box.x, box.y, box.w, box.hh);
          const selected = trade.n === scene.selected;
          context.lineWidth = (selected ? 2 : 1) * h;
          context.strokeStyle = selected
            ? boxColours.selected
            : trade.win
              ? boxColours.winEdge
              : boxColours.lossEdge;
          context.strokeRect(box.x, box.y, box.w, box.hh);
        }
        drawVeil(context, scene, x, half, h, v, true);
      },
    );
  }
}
