import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { fixed, signed } from "../../kit/formats/numberFormats";
import { commonPriceDecimals } from "../backtests/priceDecimals";
import type { ReplayJournal } from "../backtests/replayRecords";
import { utcDayTime } from "../backtests/utcTime";
import { sideLabel } from "../strategyLabels";
import { ProgressTicks } from "./ProgressTicks";
import { ReplayChart, type ReplayChartHandle } from "./ReplayChart";
import {
  buildReplayModel,
  closedAt,
  nextTrade,
  openAt,
  previousTrade,
  statsAt,
  targetAt,
} from "./replayModel";
import { resultMark, statsLine } from "./replayTexts";
import {
  clickChart,
  closeTrade,
  frame,
  initialTransport,
  inspect,
  jumpTo,
  SPEEDS,
  type Speed,
  seek,
  setSpeed,
  step,
  type Transport,
  toEnd,
  togglePlay,
} from "./replayTransport";
import { type Explanation, TradeDetail } from "./TradeDetail";

const NBSP = "\u00a0";
const LISTED = 30;

type Props = {
  journal: ReplayJournal;
  /** Opened on this trade (its number), or at the start. */
  trade: number | null;
  active: boolean;
  /** The AI model's name, when the health call told it. */
  aiModel: string | null;
  explain: (n: number) => Promise<{ text: string; model: string; costUsd: number }>;
};

const clock = (ms: number | undefined) => (ms === undefined ? "–" : `${utcDayTime(ms)} UTC`);

function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName);
}

/** The replay player: the chart up to the cursor, live statistics, the trades and the transport. */
export function ReplayPlayer({ journal, trade, active, aiModel, explain }: Props) {
  const model = useMemo(() => buildReplayModel(journal), [journal]);
  const n = model.count;
  const chart = useRef<ReplayChartHandle>(null);
  const root = useRef<HTMLDivElement>(null);
  const playButton = useRef<HTMLButtonElement>(null);
  const [transport, setTransport] = useState<Transport>(() => initialTransport(model, trade));
  const live = useRef(transport);
  const width = useRef(150);
  // What the frame loop writes straight to the page, without a view refresh.
  const clockText = useRef<HTMLSpanElement>(null);
  const counter = useRef<HTMLSpanElement>(null);
  const range = useRef<HTMLInputElement>(null);
  const fill = useRef<HTMLDivElement>(null);
  const spokenAt = useRef(0);
  const [explanations, setExplanations] = useState<ReadonlyMap<number, Explanation>>(new Map());
  const selectedRow = useRef<number | null>(null);

  // Draws the cursor on the page; refreshes the view only when what it shows has changed.
  const apply = useCallback(
    (next: Transport, fromFrame = false) => {
      const before = live.current;
      live.current = next;
      chart.current?.show(next.cursor, next.playing, width.current, next.selected);
      const time = model.journal.candles.t[next.cursor];
      if (clockText.current) clockText.current.textContent = clock(time);
      if (counter.current) counter.current.textContent = `${n === 0 ? 0 : next.cursor + 1} / ${n}`;
      if (range.current) {
        range.current.value = String(next.cursor);
        const now = performance.now();
        if (!next.playing || now - spokenAt.current > 1000) {
          spokenAt.current = now;
          range.current.setAttribute("aria-valuetext", clock(time));
        }
      }
      if (fill.current)
        fill.current.style.width = n <= 1 ? "100%" : `${(next.cursor / (n - 1)) * 100}%`;
      const changed =
        !fromFrame ||
        before.playing !== next.playing ||
        closedAt(model, before.cursor) !== closedAt(model, next.cursor) ||
        model.drawdownPct[before.cursor] !== model.drawdownPct[next.cursor] ||
        openAt(model, before.cursor) !== openAt(model, next.cursor) ||
        next.cursor === n - 1;
      if (changed) setTransport(next);
    },
    [model, n],
  );

  const act = useCallback(
    (change: (s: Transport) => Transport) => {
      const before = live.current;
      const next = change(before);
      if (next === before) return;
      if (next.playing && !before.playing) {
        width.current = chart.current?.visibleWidth() ?? 150;
        chart.current?.setInteractive(false);
      }
      if (!next.playing && before.playing) chart.current?.setInteractive(true);
      if (before.selected !== null && next.selected === null) {
        const row = selectedRow.current;
        const target =
          row === null
            ? null
            : root.current?.querySelector<HTMLElement>(`[data-trade-row="${row}"]`);
        (target ?? playButton.current)?.focus();
      }
      if (next.selected !== null) selectedRow.current = next.selected;
      apply(next);
      const opened =
        next.selected === null ? null : journal.trades.find((t) => t.n === next.selected);
      if (opened && next.selected !== before.selected)
        chart.current?.reveal(opened.entryIndex, opened.exitIndex, next.cursor);
    },
    [apply, journal],
  );

  // The first drawing, and again whenever the chart is built anew.
  useEffect(() => {
    apply(live.current);
  }, [apply]);

  // The animation loop, while playing.
  useEffect(() => {
    if (!transport.playing) return;
    let last = performance.now();
    let id = requestAnimationFrame(function tick(now) {
      const dt = (now - last) / 1000;
      last = now;
      const next = frame(live.current, model, dt);
      if (next !== live.current) apply(next, true);
      if (next.playing) id = requestAnimationFrame(tick);
      else chart.current?.setInteractive(true);
    });
    return () => cancelAnimationFrame(id);
  }, [transport.playing, model, apply]);

  // An inactive view pauses and stops listening; it listens again one frame after it comes back.
  useEffect(() => {
    if (!active) {
      if (live.current.playing) act((s) => ({ ...s, playing: false, carry: 0 }));
      return;
    }
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.altKey || event.metaKey || isTyping(event.target)) return;
      const focus = document.activeElement;
      const inPlayer = !focus || focus === document.body || root.current?.contains(focus);
      switch (event.key) {
        case " ": {
          if (!inPlayer || focus instanceof HTMLButtonElement || focus instanceof HTMLAnchorElement)
            return;
          event.preventDefault();
          act((s) => togglePlay(s, model));
          return;
        }
        case "ArrowLeft":
        case "ArrowRight":
          if (focus instanceof HTMLInputElement && focus.type === "range") return;
          event.preventDefault();
          act((s) => step(s, model, event.key === "ArrowRight" ? 1 : -1));
          return;
        case "n":
        case "N":
          act((s) => jumpTo(s, model, nextTrade(model, s.cursor)));
          return;
        case "p":
        case "P":
          act((s) => jumpTo(s, model, previousTrade(model, s.cursor)));
          return;
        case "End":
          event.preventDefault();
          act((s) => toEnd(s, model));
          return;
      }
    };
    let listening = false;
    const id = requestAnimationFrame(() => {
      window.addEventListener("keydown", onKey);
      listening = true;
    });
    return () => {
      cancelAnimationFrame(id);
      if (listening) window.removeEventListener("keydown", onKey);
    };
  }, [active, model, act]);

  const requestExplanation = (number: number) => {
    if (explanations.get(number)?.state === "running") return;
    setExplanations((m) => new Map(m).set(number, { state: "running", startedAt: Date.now() }));
    explain(number).then(
      (answer) =>
        setExplanations((m) => new Map(m).set(number, { state: "done", ...answer, typed: true })),
      (error: unknown) =>
        setExplanations((m) =>
          new Map(m).set(number, { state: "failed", error: errorText(error) }),
        ),
    );
  };

  // An answer is typed out only as it arrives; a trade opened again shows it whole.
  useEffect(() => {
    if (transport.selected !== null) return;
    setExplanations((m) => {
      if (![...m.values()].some((e) => e.state === "done" && e.typed)) return m;
      const next = new Map(m);
      for (const [k, e] of next) if (e.state === "done") next.set(k, { ...e, typed: false });
      return next;
    });
  }, [transport.selected]);

  const s = transport;
  const stats = statsAt(model, s.cursor);
  const open = openAt(model, s.cursor);
  const openTarget = open ? targetAt(open, s.cursor) : null;
  const selected = s.selected === null ? null : journal.trades.find((t) => t.n === s.selected);
  const closedNow = closedAt(model, s.cursor);
  const closedList = model.byExit.slice(Math.max(0, closedNow - LISTED), closedNow).reverse();
  const calm = s.playing && s.speed >= 200;
  const notice =
    journal.strategyType === "systematic"
      ? null
      : `${journal.strategyType === "hybrid" ? "Version hybride" : "Version discrétionnaire"} : en attendant le juge IA, le moteur seul a laissé de côté ${journal.judgmentsIgnored} condition${journal.judgmentsIgnored > 1 ? "s" : ""} de jugement. Le replay montre la partie chiffrée, pas ta méthode entière.`;
  const openDecimals = open ? commonPriceDecimals([open]) : 2;

  return (
    <div className={`replay${calm ? " is-calm" : ""}`} ref={root}>
      {notice ? <p className="replay-notice">{notice}</p> : null}
      <ul className="replay-legend" aria-hidden="true">
        <li className="is-entry">entrée</li>
        <li className="is-win">gagnant ✓</li>
        <li className="is-loss">perdant ✗</li>
        <li className="is-r">R cumulé</li>
        <li className="is-drawdown">drawdown</li>
      </ul>
      <div className="replay-body">
        <div className="replay-stage">
          <ReplayChart
            ref={chart}
            model={model}
            onCandle={(candle) => act((t) => clickChart(t, model, candle))}
          />
          {!s.started ? (
            <button
              type="button"
              className="replay-cover"
              onClick={() => act((t) => togglePlay(t, model))}
              disabled={n === 0}
            >
              <span>Lancer le replay</span>
              <small>ou la barre d'espace</small>
            </button>
          ) : null}
        </div>
        <aside className="replay-side">
          {selected ? (
            <TradeDetail
              key={selected.n}
              trade={selected}
              cursor={s.cursor}
              model={aiModel}
              explanation={explanations.get(selected.n)}
              onExplain={() => requestExplanation(selected.n)}
              onClose={() => act(closeTrade)}
            />
          ) : (
            <section aria-labelledby="replay-closed">
              <h3 id="replay-closed">
                Trades clôturés{closedNow > LISTED ? " · les 30 derniers" : ""}
              </h3>
              {journal.trades.length === 0 ? (
                <p>Aucun trade sur cette période.</p>
              ) : closedList.length === 0 ? (
                <p>Pas encore de trade clôturé : lance la lecture ou saute au prochain (N).</p>
              ) : (
                <ul className="replay-list">
                  {closedList.map((t) => (
                    <li key={t.n}>
                      <button
                        type="button"
                        className="replay-list__row"
                        data-trade-row={t.n}
                        onClick={() => act((x) => inspect(x, model, t.n))}
                      >
                        <span>#{t.n}</span> <span>{t.side === "long" ? "▲" : "▼"}</span>{" "}
                        <span>{utcDayTime(t.closedAt)}</span>{" "}
                        <span className={t.win ? "is-up" : "is-down"}>{resultMark(t)}</span>
                      </button>
                    </li>
                  ))}
                </ul>
              )}
              <p className="replay-note">
                En pause, un clic sur un trade du graphique l'ouvre aussi.
              </p>
            </section>
          )}
        </aside>
      </div>
      <details className="replay-stats">
        <summary>{statsLine(stats)}</summary>
        <p>{stats.complete ? "Résultat complet" : "En direct, jusqu'au curseur"}</p>
        <dl>
          <dt>Trades clôturés</dt>
          <dd>
            {stats.closed} <small>sur {stats.total}</small>
          </dd>
          <dt>Taux de réussite</dt>
          <dd>
            {stats.winRatePct === null ? "–" : `${fixed(stats.winRatePct, 1)}${NBSP}%`}{" "}
            <small>
              {stats.wins} gagnant{stats.wins > 1 ? "s" : ""}
            </small>
          </dd>
          <dt>R cumulé</dt>
          <dd>
            {signed(stats.totalR, 2)}
            {NBSP}R <small>somme des résultats en R</small>
          </dd>
          <dt>Espérance par trade</dt>
          <dd>
            {stats.expectancyR === null ? "–" : `${signed(stats.expectancyR, 2)}${NBSP}R`}{" "}
            <small>résultat moyen</small>
          </dd>
          <dt>Drawdown max (R)</dt>
          <dd>
            {fixed(-stats.maxDrawdownR, 1)}
            {NBSP}R <small>en cours : {fixed(-stats.currentDrawdownR, 1)} R</small>
          </dd>
          <dt>Drawdown du capital</dt>
          <dd>
            {stats.capitalDrawdownPct === null
              ? "–"
              : `${fixed(stats.capitalDrawdownPct, 1)}${NBSP}%`}{" "}
            <small>pire baisse depuis un sommet</small>
          </dd>
          <dt>Pertes d'affilée</dt>
          <dd>
            {stats.losingRun} <small>la plus longue série</small>
          </dd>
        </dl>
      </details>
      {open ? (
        <p className="replay-position">
          En position : {open.side === "long" ? "▲" : "▼"} {sideLabel[open.side]} à{" "}
          {fixed(open.entryPrice, openDecimals)}, stop {fixed(open.stop, openDecimals)}
          {openTarget === null ? "" : `, objectif ${fixed(openTarget, openDecimals)}`}
          {open.targetPath && open.targetPath.length > 0 ? " (suit la ligne)" : ""}
        </p>
      ) : null}
      <fieldset className="replay-transport" aria-label="Lecture du replay">
        <button
          type="button"
          className="kit-button"
          onClick={() => act((t) => jumpTo(t, model, previousTrade(model, t.cursor)))}
        >
          Trade précédent (P)
        </button>
        <button
          type="button"
          className="kit-button"
          disabled={s.playing}
          onClick={() => act((t) => step(t, model, -1))}
        >
          Une bougie en arrière (←)
        </button>
        <button
          type="button"
          className="kit-button replay-play"
          ref={playButton}
          disabled={n === 0}
          onClick={() => act((t) => togglePlay(t, model))}
        >
          {s.playing ? "Pause (espace)" : "Lecture (espace)"}
        </button>
        <button
          type="button"
          className="kit-button"
          disabled={s.playing}
          onClick={() => act((t) => step(t, model, 1))}
        >
          Une bougie en avant (→)
        </button>
        <button
          type="button"
          className="kit-button"
          onClick={() => act((t) => jumpTo(t, model, nextTrade(model, t.cursor)))}
        >
          Trade suivant (N)
        </button>
        <fieldset className="replay-speeds" aria-label="Vitesse, en bougies par seconde">
          {SPEEDS.map((speed: Speed) => (
            <button
              key={speed}
              type="button"
              className="kit-button"
              aria-pressed={s.speed === speed}
              onClick={() => act((t) => setSpeed(t, speed))}
            >
              ×{speed}
            </button>
          ))}
        </fieldset>
        <button type="button" className="kit-button" onClick={() => act((t) => toEnd(t, model))}>
          Aller à la fin ⇥
        </button>
        <span className="replay-clock figure" ref={clockText} />
        <span className="replay-counter figure" ref={counter} />
      </fieldset>
      <div className="replay-progress">
        <ProgressTicks trades={journal.trades} count={n} />
        <div className="replay-progress__fill" ref={fill} />
        <input
          ref={range}
          type="range"
          min={0}
          max={Math.max(0, n - 1)}
          defaultValue={s.cursor}
          aria-label="Position dans le backtest"
          onChange={(event) => act((t) => seek(t, model, Number(event.currentTarget.value)))}
        />
      </div>
      <p className="replay-keys">
        Espace lecture · ← → une bougie · N P trade suivant, précédent · Fin la fin
      </p>
      <p className="replay-note">
        Heures en UTC. Rien n'est affiché après le curseur : le graphique montre ce que la stratégie
        savait à cet instant. R : le résultat en multiples du risque pris entre l'entrée et le stop.
        À la fin du replay, les chiffres sont ceux du résumé.
      </p>
    </div>
  );
}
