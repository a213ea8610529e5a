import type {
  IChartApiBase,
  IPrimitivePaneRenderer,
  IPrimitivePaneView,
  ISeriesApi,
  ISeriesPrimitive,
  SeriesAttachedParameter,
  SeriesType,
  Time,
} from "lightweight-charts";
import type { ReplayTrade } from "../backtests/replayRecords";

type Target = Parameters<IPrimitivePaneRenderer["draw"]>[0];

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

/** What the drawings show: closed trades in the window, the selection and the verification. */
export interface BoxScene {
  closed: readonly ReplayTrade[];
  selected: number | null;
  /** Candle time (seconds) of each index. */
  time: (index: number) => Time;
  verificationIndex: number | null;
  cursor: number;
  windowStart: number;
}

/**
 * Drawn beneath the candles: a box per closed trade from entry to exit, between its entry and exit
 * prices, and the verification veil from its first candle to the cursor.
 */
export class TradeBoxes implements ISeriesPrimitive<Time> {
  private chart: IChartApiBase<Time> | null = null;
  private series: ISeriesApi<SeriesType, Time> | null = null;
  private requestUpdate: (() => void) | null = null;
  private scene: BoxScene | null = null;
  private readonly view: IPrimitivePaneView = {
    zOrder: () => "bottom",
    renderer: () => ({ draw: (target: Target) => this.draw(target) }),
  };

  attached(param: SeriesAttachedParameter<Time, SeriesType>): void {
    this.chart = param.chart;
    this.series = param.series;
    this.requestUpdate = param.requestUpdate;
  }

  detached(): void {
    this.chart = null;
    this.series = null;
    this.requestUpdate = null;
  }

  paneViews(): readonly IPrimitivePaneView[] {
    return [this.view];
  }

  set(scene: BoxScene): void {
    this.scene = scene;
    this.requestUpdate?.();
  }

  private draw(target: Target): void {
    const { chart, series, scene } = this;
    if (!chart || !series || !scene) return;
    const scale = chart.timeScale();
    const x = (index: number) => scale.timeToCoordinate(scene.time(index));
    const spacing = scale.options().barSpacing;
    const half = Math.max(1, Number.isFinite(spacing) ? spacing / 2 : 3);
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
        if (width > 190 * h) {
          context.fillStyle = boxColours.veilLabel;
          context.font = `${10.5 * v}px monospace`;
          context.fillText("HORS ÉCHANTILLON · VÉRIFICATION", left + 10 * h, 20 * v);
        }
      },
    );
  }
}
