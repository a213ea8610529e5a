import { useState } from "react";
import { errorText } from "../../foundation/errorText";
import { hourMinute } from "../../kit/formats/dayTime";
import { NBSP } from "../../kit/formats/frenchText";
import { fixed, signed } from "../../kit/formats/numberFormats";
import { Icon } from "../../kit/icons";
import { isPhoneShell } from "../../kit/phoneShell";
import { EquityChart } from "../backtests/EquityChart";
import type { LiveCalls } from "./liveCalls";
import {
  atTime,
  capitalText,
  countdown,
  DECISION_DELAY_MS,
  dayAt,
  eventTime,
  lastCloseSummary,
  plainDollars,
  price,
  quantity,
  signedDollars,
  signedR,
} from "./liveFormat";
import { exitReasonLabel, type LiveRun, stopKindLabel } from "./liveRecords";
import { RunComparison } from "./RunComparison";
import { RunDetails } from "./RunDetails";
import { RunJournal } from "./RunJournal";
import { useNow } from "./useNow";

type Props = {
  run: LiveRun;
  calls: LiveCalls;
  active: boolean;
  first: boolean;
  readAtMs: number | null;
  stale: boolean;
  onStopped: (run: LiveRun) => void;
  onClose?: () => void;
  onOpenRules: () => void;
  onRead: () => void;
};

const lower = (text: string) => text.charAt(0).toLowerCase() + text.slice(1);
const readAt = (ms: number) => new Date(ms).toLocaleTimeString("fr-FR");

export function RunCard({
  run,
  calls,
  active,
  first,
  readAtMs,
  stale,
  onStopped,
  onClose,
  onOpenRules,
  onRead,
}: Props) {
  const running = run.status === "running";
  const decisionAt = run.nextCloseMs === null ? null : run.nextCloseMs + DECISION_DELAY_MS;
  const now = useNow(active && running, 1000, decisionAt);
  const [asking, setAsking] = useState(false);
  const [stopping, setStopping] = useState(false);
  const [stopError, setStopError] = useState<string | null>(null);
  const [stopAsked, setStopAsked] = useState(false);

  const fictitious = run.account === "simulator";
  const accountWords = fictitious
    ? `compte fictif de ${capitalText(run.capital)}`
    : `${lower(run.accountLabel)}, capital de ${capitalText(run.capital)}`;
  const phone = isPhoneShell();
  const accountHelp = fictitious
    ? `${run.accountLabel} : le simulateur du connecteur de ZivaV, aux prix du carnet d'Hyperliquid, propre à ce direct, sans argent ni ordre réel.`
    : `${run.accountLabel} : ses ordres partent à la plateforme, aux prix de sa démo, sans argent réel. Le capital est la part du compte que la stratégie peut engager.`;
  const since =
    running || run.stoppedMs === null
      ? `depuis le ${dayAt(run.startedMs ?? run.createdMs)}`
      : `du ${dayAt(run.startedMs ?? run.createdMs)} au ${dayAt(run.stoppedMs)}`;

  const stop = async () => {
    if (stopping) return;
    setStopping(true);
    setStopError(null);
    try {
      const answer = await calls.stop(run.id);
      setAsking(false);
      if (answer.status === "stopped") onStopped(answer);
      else setStopAsked(true);
    } catch (failure) {
      setStopError(errorText(failure));
    } finally {
      setStopping(false);
      onRead();
    }
  };

  const figures = run.figures;
  const report = figures?.report ?? null;
  const equity = figures?.equity ?? null;
  const p = run.position;
  const wins = report?.wins ?? 0;
  const losses = report?.losses ?? 0;
  const trades = [...run.trades].sort((a, b) => b.openedAt - a.openedAt);
  const armedUntil = run.armed[0]?.untilMs ?? null;

  return (
    <article
      className={`live-card${stale ? " is-stale" : ""}`}
      aria-label={`Direct v${run.version}`}
    >
      <div className="live-card__strip">
        <span
          className={`live-dot${running ? " is-lit" : ""}${running && first ? " is-pulsing" : ""}`}
          aria-hidden="true"
        />
        {phone ? (
          // On the phone the strip keeps its words; the rest goes to an information tooltip.
          <span>
            <strong>{running ? "En direct" : "Arrêté"}</strong>{" "}
            <span title={`v${run.version} · ${accountWords} · ${since}`}>
              <Icon name="info" title={`v${run.version} · ${accountWords} · ${since}`} />
            </span>
          </span>
        ) : (
          <span>
            <strong>{running ? "En direct" : "Arrêté"}</strong> · v{run.version} ·{" "}
            <span title={accountHelp}>{accountWords}</span> · {since}
          </span>
        )}
        {readAtMs !== null && running ? (
          <span
            className="live-hint"
            title="L'heure de la dernière lecture du service du direct, qui se relit toutes les 5 s."
          >
            lu à {readAt(readAtMs)}
          </span>
        ) : null}
        <span className="live-card__actions">
          {running && !asking ? (
            <button type="button" className="kit-button" onClick={() => setAsking(true)}>
              Arrêter le direct
            </button>
          ) : null}
          {running && asking ? (
            <span className="live-confirm">
              <span>{p ? "Arrêter et fermer la position ?" : "Arrêter le direct ?"}</span>
              <button
                type="button"
                className="kit-button kit-button--danger"
                disabled={stopping}
                onClick={() => void stop()}
              >
                {stopping ? "Arrêt…" : "Arrêter"}
              </button>
              <button type="button" className="kit-button" onClick={() => setAsking(false)}>
                Annuler
              </button>
            </span>
          ) : null}
          {!running && onClose ? (
            <button type="button" className="kit-button" onClick={onClose}>
              Fermer
            </button>
          ) : null}
        </span>
      </div>
      {run.waiting ? <p className="live-hint">{run.waiting}</p> : null}
      {stopError !== null ? <p className="live-hint live-hint--warn">{stopError}</p> : null}
      {running && stopAsked ? (
        <p className="live-hint">
          Arrêt demandé : le direct finit sa clôture en cours{p ? ", puis ferme sa position" : ""}.
        </p>
      ) : null}
      {!running && run.stop ? (
        <p className="live-hint">
          {run.stop.message ? run.stop.message : `Arrêt : ${stopKindLabel[run.stop.kind]}.`}
        </p>
      ) : null}

      <h4 className="live-block__title">Résultats depuis le départ</h4>
      <dl className="live-figures">
        <div>
          <dt
            title={
              fictitious
                ? "Le compte fictif lu sur le simulateur : son capital, plus ce que ses trades ont réalisé, moins leurs frais, plus la position ouverte au milieu du carnet."
                : "Le capital du direct, plus ce que le compte démo a gagné ou perdu depuis son départ, lu sur la plateforme : frais, funding et position ouverte compris."
            }
          >
            Résultat · depuis le départ
          </dt>
          <dd className="figure">
            {figures?.returnPct == null ? "—" : `${signed(figures.returnPct, 2)}${NBSP}%`}
          </dd>
          <dd className="live-hint">
            {capitalText(run.capital)} → {equity === null ? "—" : plainDollars(equity)}
          </dd>
        </div>
        <div>
          <dt>Trades</dt>
          <dd className="figure">{report?.trades ?? 0}</dd>
          <dd className="live-hint">
            {(report?.trades ?? 0) === 0
              ? "aucun clôturé encore"
              : `${wins} gagnant${wins > 1 ? "s" : ""} · ${losses} perdant${losses > 1 ? "s" : ""}`}
          </dd>
        </div>
        <div>
          <dt>Espérance</dt>
          <dd className="figure">
            {report?.expectancyR == null ? "—" : signedR(report.expectancyR)}
          </dd>
          <dd className="live-hint">
            {report && report.trades > 0
              ? `${signed(report.totalR, 1)}${NBSP}R au total`
              : "par trade, en R"}
          </dd>
        </div>
        <div>
          <dt>Drawdown maximal</dt>
          <dd className="figure">
            {report?.maxDrawdownPct == null ? "—" : `${fixed(report.maxDrawdownPct, 1)}${NBSP}%`}
          </dd>
          <dd className="live-hint">baisse depuis un sommet</dd>
        </div>
      </dl>

      {running && run.nextCloseMs !== null && decisionAt !== null ? (
        <p className="live-next">
          <span title="Le code de son backtest décide à chaque clôture de bougie, 5 s après, le temps qu'elle soit définitive.">
            {run.lastCloseMs === null ? "Première décision" : "Prochaine décision"}{" "}
            {atTime(run.nextCloseMs, now)} ·{" "}
          </span>
          <span className="figure" aria-live="off">
            {now < decisionAt ? countdown(decisionAt - now) : "décision en cours…"}
          </span>
        </p>
      ) : null}
      <p className="live-hint">
        {run.lastCloseMs === null
          ? "Aucune clôture décidée encore."
          : `Dernière à ${hourMinute(run.lastCloseMs)} : ${lastCloseSummary(run)}.`}
      </p>
      {run.armed.length > 0 && armedUntil !== null ? (
        <p
          className="live-hint"
          title="Chaque prix du flux d'Hyperliquid est comparé au niveau, sur le milieu du carnet ; le premier qui l'atteint fait partir l'entrée au marché. La clôture suivante décide de nouveau."
        >
          Armée{run.armed.length > 1 ? "s" : ""} jusqu'à {hourMinute(armedUntil)} :{" "}
          {run.armed
            .map(
              (a) =>
                `${a.entryId}, ${a.side === "long" ? "achat" : "vente"} dès que le prix ${a.direction === "above" ? "atteint ou dépasse" : "atteint ou passe sous"} ${price(a.level)}`,
            )
            .join(" ; ")}
        </p>
      ) : null}

      <section className="live-block">
        <h4 className="live-block__title">{fictitious ? "Compte fictif" : run.accountLabel}</h4>
        {run.curve.length >= 2 ? (
          <EquityChart equity={run.curve} capital={Number(run.capital)} verificationFromMs={null} />
        ) : (
          <p className="live-hint">
            La courbe se dessine à chaque clôture de bougie {run.timeframe}.
          </p>
        )}
      </section>

      <section className="live-block">
        <h4
          className="live-block__title"
          title={`Telle que le ${fictitious ? "compte du simulateur" : "compte démo"} la tient : le stop et l'objectif y sont posés.`}
        >
          Position
        </h4>
        {p === null ? (
          <p className="live-hint">
            {run.pending
              ? "Ordre d'entrée envoyé : son résultat n'est pas encore connu."
              : running
                ? "Aucune position : le direct attend un signal."
                : "Aucune position ouverte."}
          </p>
        ) : (
          <dl className="live-figures">
            <div>
              <dt>Sens</dt>
              <dd>
                {p.side === "long" ? "Achat" : "Vente"} · {p.entryId}
              </dd>
              <dd className="live-hint">
                {quantity(p.quantity)} {run.market}
              </dd>
            </div>
            <div>
              <dt>Entrée</dt>
              <dd className="figure">{price(p.entryPrice)}</dd>
              <dd className="live-hint">signal de {eventTime(p.openedAt, now)}</dd>
            </div>
            <div>
              <dt>Stop · objectif</dt>
              <dd className="figure">
                {price(p.stop)} · {p.target === null ? "aucun" : price(p.target)}
              </dd>
              <dd className="live-hint">
                risque {plainDollars(p.risk)} jusqu'au stop
                {p.riskPct === null ? "" : `, ${fixed(p.riskPct, 2)}${NBSP}%`}
                {p.followsTarget ? " · l'objectif suit sa ligne à chaque clôture" : ""}
              </dd>
            </div>
            <div>
              <dt>Milieu du carnet</dt>
              <dd className="figure">{p.markPrice === null ? "—" : price(p.markPrice)}</dd>
            </div>
            <div>
              <dt>Latent</dt>
              <dd className="figure">
                {p.unrealizedPnl === null ? "—" : signedDollars(p.unrealizedPnl)}
                {p.unrealizedPnl !== null && p.risk > 0
                  ? ` · ${signedR(p.unrealizedPnl / p.risk)}`
                  : ""}
              </dd>
            </div>
            {p.candlesHeld !== null ? (
              <div>
                <dt>Tenue</dt>
                <dd className="figure">
                  depuis {p.candlesHeld} bougie{p.candlesHeld > 1 ? "s" : ""}
                </dd>
                {p.maxCandles !== null ? (
                  <dd className="live-hint">sur {p.maxCandles} au plus</dd>
                ) : null}
              </div>
            ) : null}
          </dl>
        )}
      </section>

      <RunJournal runId={run.id} events={run.events} calls={calls} now={now} />

      {trades.length > 0 ? (
        <section className="live-block">
          <h4
            className="live-block__title"
            title="Chaque position fermée, datée de la clôture de son signal, comme le backtest date les siennes ; la plus récente en haut."
          >
            Trades · {trades.length}
          </h4>
          <div className="live-table-wrap">
            <table className="live-table">
              <thead>
                <tr>
                  <th>Signal</th>
                  <th>Sens</th>
                  <th>Entrée</th>
                  <th>Sortie</th>
                  <th>Raison</th>
                  <th>R</th>
                  <th>Résultat</th>
                </tr>
              </thead>
              <tbody>
                {trades.map((t) => (
                  <tr key={`${t.openedAt}-${t.entryId}`}>
                    <td className="figure">
                      {eventTime(t.openedAt, now)} · {t.entryId}
                    </td>
                    <td>{t.side === "long" ? "Achat" : "Vente"}</td>
                    <td className="figure">{price(t.entryPrice)}</td>
                    <td className="figure">{price(t.exitPrice)}</td>
                    <td>{exitReasonLabel(t.exitReason)}</td>
                    <td className={`figure is-${t.r >= 0 ? "up" : "down"}`}>{signedR(t.r)}</td>
                    <td className={`figure is-${t.net >= 0 ? "up" : "down"}`}>
                      {signedDollars(t.net)}
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </section>
      ) : null}

      <RunComparison runId={run.id} calls={calls} />
      <RunDetails run={run} onOpenRules={onOpenRules} />
    </article>
  );
}
