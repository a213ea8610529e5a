import type { IChartApiBase, ISeriesApi, SeriesType, Time } from "lightweight-charts";
import { closedAt, type ReplayModel } from "./replayModel";
import { type DrawTarget, ScenePrimitive } from "./scenePrimitive";
import { drawVeil, halfBar, type VeilScene } from "./tradeBoxes";

const BAND = "rgba(232, 93, 4, 0.15)";
const EPSILON = 1e-9;

export interface BandScene extends VeilScene {
  model: ReplayModel;
  time: (index: number) => Time;
}

/**
 * The spans of the R pane under water: after each exit whose cumulative R lies below the peak,
 * from that exit to the next one (or the cursor), between the peak and the cumulative R.
 */
export function drawdownSpans(
  model: ReplayModel,
  windowStart: number,
  cursor: number,
): { from: number; to: number; peak: number; cum: number }[] {
  const closed = closedAt(model, cursor);
  const spans = [];
  // Trades closed before the window still set the level of the first span in view.
  for (let k = Math.max(1, closedAt(model, windowStart - 1)); k <= closed; k++) {
    const peak = model.peakR[k] as number;
    const cum = model.cumR[k] as number;
    if (peak - cum <= EPSILON) continue;
    const from = Math.max(model.exitIndexes[k - 1] as number, windowStart);
    const to = k < closed ? (model.exitIndexes[k] as number) : cursor;
    if (to >= windowStart) spans.push({ from, to, peak, cum });
  }
  return spans;
}

/** Drawn beneath the cumulative R: the drawdown bands and the verification veil. */
export class DrawdownBands extends ScenePrimitive<BandScene> {
  constructor() {
    super("bottom");
  }

  protected draw(
    target: DrawTarget,
    chart: IChartApiBase<Time>,
    series: ISeriesApi<SeriesType, Time>,
    scene: BandScene,
  ): void {
    const scale = chart.timeScale();
    const x = (index: number) => scale.timeToCoordinate(scene.time(index));
    const half = halfBar(scale.options().barSpacing);
    // biome-ignore lint/correctness/useHookAtTopLevel: the canvas target's method, not a React hook
    target.useBitmapCoordinateSpace(
      ({ context, horizontalPixelRatio: h, verticalPixelRatio: v }) => {
        context.fillStyle = BAND;
        for (const span of drawdownSpans(scene.model, scene.windowStart, scene.cursor)) {
          const a = x(span.from);
          const b = x(span.to);
          const top = series.priceToCoordinate(span.peak);
          const bottom = series.priceToCoordinate(span.cum);
          if (a === null || b === null || top === null || bottom === null) continue;
          context.fillRect(a * h, top * v, (b - a) * h, (bottom - top) * v);
        }
        drawVeil(context, scene, x, half, h, v, false);
      },
    );
  }
}
