import type {
  AutoscaleInfo,
  IChartApiBase,
  IPrimitivePaneRenderer,
  IPrimitivePaneView,
  ISeriesApi,
  ISeriesPrimitive,
  Logical,
  PrimitivePaneViewZOrder,
  SeriesAttachedParameter,
  SeriesType,
  Time,
} from "lightweight-charts";

export type DrawTarget = Parameters<IPrimitivePaneRenderer["draw"]>[0];

/**
 * A drawing on a series' pane, redrawn from the last scene handed to it. Subclasses draw the
 * scene; the chart and the series are there only while attached.
 */
export abstract class ScenePrimitive<S> implements ISeriesPrimitive<Time> {
  protected chart: IChartApiBase<Time> | null = null;
  protected series: ISeriesApi<SeriesType, Time> | null = null;
  protected scene: S | null = null;
  private requestUpdate: (() => void) | null = null;
  private readonly view: IPrimitivePaneView;

  constructor(zOrder: PrimitivePaneViewZOrder) {
    this.view = {
      zOrder: () => zOrder,
      renderer: () => ({ draw: (target: DrawTarget) => this.drawScene(target) }),
    };
  }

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

  set(scene: S): void {
    this.scene = scene;
    this.requestUpdate?.();
  }

  autoscaleInfo(_start: Logical, _end: Logical): AutoscaleInfo | null {
    return null;
  }

  private drawScene(target: DrawTarget): void {
    const { chart, series, scene } = this;
    if (chart && series && scene) this.draw(target, chart, series, scene);
  }

  protected abstract draw(
    target: DrawTarget,
    chart: IChartApiBase<Time>,
    series: ISeriesApi<SeriesType, Time>,
    scene: S,
  ): void;
}
