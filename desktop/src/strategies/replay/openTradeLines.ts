import type {
  AutoscaleInfo,
  IChartApiBase,
  ISeriesApi,
  Logical,
  SeriesType,
  Time,
} from "lightweight-charts";
import type { ReplayTrade } from "../backtests/replayRecords";
import { targetAt, targetSteps } from "./replayModel";
import { type DrawTarget, ScenePrimitive } from "./scenePrimitive";

const colours = {
  entry: "#ff9f1c",
  stop: "rgba(255, 77, 109, 0.85)",
  target: "rgba(61, 220, 151, 0.85)",
} as const;
const DASH = [5, 4];

export interface OpenScene {
  /** The trade in position at the cursor, or null. */
  trade: ReplayTrade | null;
  cursor: number;
  windowStart: number;
  time: (index: number) => Time;
}

/** The prices the price scale keeps in view for an open trade: entry, stop and both targets. */
export function openTradePrices(trade: ReplayTrade, cursor: number): number[] {
  return [trade.entryPrice, trade.stop, targetAt(trade, cursor), trade.targetAtEntry].filter(
    (p): p is number => p !== null && Number.isFinite(p),
  );
}

/**
 * The open trade's lines, from its entry candle to the cursor: the entry, the stop and the target,
 * which steps where a following target moved.
 */
export class OpenTradeLines extends ScenePrimitive<OpenScene> {
  constructor() {
    super("normal");
  }

  override autoscaleInfo(start: Logical, end: Logical): AutoscaleInfo | null {
    const scene = this.scene;
    if (!scene?.trade) return null;
    const at = scene.cursor - scene.windowStart;
    if (at < start || at > end) return null;
    const prices = openTradePrices(scene.trade, scene.cursor);
    return { priceRange: { minValue: Math.min(...prices), maxValue: Math.max(...prices) } };
  }

  protected draw(
    target: DrawTarget,
    chart: IChartApiBase<Time>,
    series: ISeriesApi<SeriesType, Time>,
    scene: OpenScene,
  ): void {
    const trade = scene.trade;
    if (!trade) return;
    const scale = chart.timeScale();
    const x = (index: number) =>
      scale.timeToCoordinate(scene.time(Math.max(index, scene.windowStart)));
    const end = x(scene.cursor);
    if (end === null) return;
    // biome-ignore lint/correctness/useHookAtTopLevel: the canvas target's method, not a React hook
    target.useBitmapCoordinateSpace(
      ({ context, horizontalPixelRatio: h, verticalPixelRatio: v }) => {
        context.lineWidth = 1.5 * h;
        const level = (from: number, to: number, price: number) => {
          const a = x(from);
          const y = series.priceToCoordinate(price);
          if (a === null || y === null) return null;
          context.moveTo(a * h, y * v);
          context.lineTo(to * h, y * v);
          return y;
        };
        const line = (price: number, colour: string, dash: number[]) => {
          context.strokeStyle = colour;
          context.setLineDash(dash.map((d) => d * h));
          context.beginPath();
          level(trade.entryIndex, end, price);
          context.stroke();
        };
        line(trade.entryPrice, colours.entry, []);
        line(trade.stop, colours.stop, DASH);
        const steps = targetSteps(trade, scene.cursor);
        if (steps.length === 0) return;
        context.strokeStyle = colours.target;
        context.setLineDash(DASH.map((d) => d * h));
        context.beginPath();
        let previous: number | null = null;
        steps.forEach((step, k) => {
          const next = steps[k + 1];
          const to = next ? x(next.from) : end;
          const a = x(step.from);
          const y = series.priceToCoordinate(step.value);
          if (a === null || to === null || y === null) return;
          // The riser joins the previous level to this one on the step's candle.
          if (previous !== null) context.moveTo(a * h, previous * v);
          else context.moveTo(a * h, y * v);
          context.lineTo(a * h, y * v);
          context.lineTo(to * h, y * v);
          previous = y;
        });
        context.stroke();
        context.setLineDash([]);
      },
    );
  }
}
