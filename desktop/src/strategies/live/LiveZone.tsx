import { useEffect, useRef, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { type DirectoryCopy, marketEntryOf } from "../../foundation/markets/marketDirectory";
import { hourMinute } from "../../kit/formats/dayTime";
import { NBSP } from "../../kit/formats/frenchText";
import { signed } from "../../kit/formats/numberFormats";
import { strategyTypeName } from "../strategyLabels";
import type { StrategySummary } from "../strategyRecords";
import { NOT_CONFIGURED } from "./LiveTab";
import { dayAt } from "./liveFormat";
import type { LiveOverviewState } from "./liveOverview";
import type { LiveRun } from "./liveRecords";
import "./live.css";

type Props = {
  live: LiveOverviewState;
  summaries: readonly StrategySummary[];
  directory: DirectoryCopy | null;
  search: string;
  onOpen: (strategyId: string) => void;
};

function stateText(run: LiveRun): string {
  if (run.position) return `en position · ${run.position.side === "long" ? "achat" : "vente"}`;
  if (run.pending) return "ordre d'entrée en attente";
  if (run.waiting) return "à plat · reprise en attente";
  return "à plat · attend un signal";
}

const fold = (text: string) => text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();

/** The live zone of the library: what runs now, and stopping them all. */
export function LiveZone({ live, summaries, directory, search, onOpen }: Props) {
  const [asking, setAsking] = useState(false);
  const [stopping, setStopping] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const cancel = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!asking) return;
    cancel.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setAsking(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [asking]);

  const title = (text: string) => (
    <h2
      className="strategies-section__title"
      title="Chaque stratégie en direct trade un compte fictif à elle, sur le simulateur de ZivaV aux prix du carnet d'Hyperliquid, ou ton compte démo connecté : sans argent réel."
    >
      {text}
    </h2>
  );
  if (!live.calls.configured)
    return (
      <section className="strategies-section live-zone">
        {title("En direct")}
        <p className="strategies-empty">{NOT_CONFIGURED}</p>
      </section>
    );

  const overview = live.overview;
  const failed = live.error !== null && live.error !== undefined;
  const running = overview?.running ?? [];
  const byId = new Map(summaries.map((s) => [s.strategyId, s]));
  const query = fold(search.trim());
  const shown = running.filter(
    (r) => query === "" || fold(byId.get(r.strategyId)?.name ?? r.name).includes(query),
  );
  const heading =
    overview && overview.maxRunning > 0 && !failed
      ? `En direct · ${running.length} sur ${overview.maxRunning}`
      : "En direct";

  const stopAll = async () => {
    if (stopping) return;
    setStopping(true);
    setError(null);
    const count = running.length;
    try {
      const answer = await live.calls.stopAll();
      live.accept(answer);
      setAsking(false);
      const left = answer.running.length;
      const stoppedAt = Math.max(0, ...answer.runs.map((r) => r.stoppedMs ?? 0));
      const at = dayAt(stoppedAt > 0 ? stoppedAt : Date.now());
      setNote(
        left > 0
          ? `${left} direct${left > 1 ? "s" : ""} encore en cours après la demande d'arrêt : réessaie dans un instant.`
          : count === 1
            ? `Le direct est arrêté depuis le ${at}, sa position fermée.`
            : `Les ${count} directs sont arrêtés depuis le ${at}, leurs positions fermées.`,
      );
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setStopping(false);
    }
  };

  return (
    <section className="strategies-section live-zone" aria-label="En direct">
      <div className="live-zone__head">
        {title(heading)}
        {running.length > 0 && !asking ? (
          <button type="button" className="kit-link-button" onClick={() => setAsking(true)}>
            {running.length === 1 ? "Arrêter le direct" : "Toutes les arrêter"}
          </button>
        ) : null}
      </div>
      {asking ? (
        <div className="live-confirm" role="alertdialog" aria-label="Arrêter les directs">
          <span>
            {running.length === 1
              ? "Arrêter le direct et fermer sa position ?"
              : `Arrêter les ${running.length} directs et fermer leurs positions ?`}
          </span>
          <button
            type="button"
            className="kit-button kit-button--danger"
            disabled={stopping}
            onClick={() => void stopAll()}
          >
            {stopping ? "Arrêt…" : "Arrêter tout"}
          </button>
          <button
            ref={cancel}
            type="button"
            className="kit-button"
            onClick={() => setAsking(false)}
          >
            Annuler
          </button>
        </div>
      ) : null}
      {note !== null ? (
        <p className="live-hint" role="status">
          {note}
        </p>
      ) : null}
      {error !== null ? <p className="live-hint live-hint--warn">{error}</p> : null}
      {failed ? (
        <p className="strategies-empty">
          Les stratégies en direct ne se lisent pas pour l'instant. {errorText(live.error)}
        </p>
      ) : null}
      {overview && running.length === 0 ? (
        <p className="strategies-empty">
          Aucune stratégie en direct : une stratégie se lance depuis sa page, onglet « En direct »,
          sur un compte fictif ou ton compte démo.
        </p>
      ) : null}
      {overview && running.length > 0 && shown.length === 0 ? (
        <p className="strategies-empty">Aucun direct ne correspond à la recherche.</p>
      ) : null}
      {shown.length > 0 ? (
        <ul className="strategies-rows live-zone__rows">
          {shown.map((run) => {
            const summary = byId.get(run.strategyId);
            const type = summary?.strategyType
              ? ` · ${strategyTypeName[summary.strategyType].toLowerCase()}`
              : "";
            const pct = run.figures?.returnPct;
            const trades = run.figures?.report.trades ?? 0;
            const body = (
              <>
                <span className="live-dot is-lit" aria-hidden="true" />
                <span className="live-zone__name">{summary?.name ?? run.name}</span>
                <span className="live-hint">
                  {marketEntryOf(directory, run.market).name} · {run.timeframe}
                  {type} · v{run.version}
                </span>
                <span className="live-hint" title={run.waiting ?? undefined}>
                  {stateText(run)}
                </span>
                {run.nextCloseMs !== null ? (
                  <span
                    className="live-hint"
                    title="Le code de son backtest décide à chaque clôture de bougie, 5 s après, le temps qu'elle soit définitive."
                  >
                    prochaine décision à {hourMinute(run.nextCloseMs)}
                  </span>
                ) : null}
                <span
                  className="figure"
                  title={`Le résultat de son compte depuis son départ, le ${dayAt(run.startedMs ?? run.createdMs)} : ses trades, leurs frais compris, et sa position ouverte.${live.readAtMs ? ` Lu à ${new Date(live.readAtMs).toLocaleTimeString("fr-FR")}.` : ""}`}
                >
                  {pct === null || pct === undefined ? "—" : `${signed(pct, 2)}${NBSP}%`}
                </span>
                <span className="live-hint">
                  {trades} trade{trades > 1 ? "s" : ""}
                </span>
              </>
            );
            return (
              <li key={run.id}>
                {summary ? (
                  <button
                    type="button"
                    className="live-zone__row"
                    onClick={() => onOpen(run.strategyId)}
                  >
                    {body}
                  </button>
                ) : (
                  <div
                    className="live-zone__row is-orphan"
                    title="Sa stratégie n'est pas dans la bibliothèque de ce compte : son direct tourne sur le service, sans page à ouvrir ici."
                  >
                    {body}
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      ) : null}
    </section>
  );
}
