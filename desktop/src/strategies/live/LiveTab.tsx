import { useEffect, useRef, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { NBSP } from "../../kit/formats/frenchText";
import { signed } from "../../kit/formats/numberFormats";
import type { StrategyDetail } from "../strategyRecords";
import { LaunchForm } from "./LaunchForm";
import { capitalText, dayAt, sinceText } from "./liveFormat";
import { type LiveOverviewState, pruneKept, runsOfStrategy } from "./liveOverview";
import { type LiveRun, type LiveRunSummary, stopKindLabel } from "./liveRecords";
import { RunCard } from "./RunCard";
import "./live.css";

export const NOT_CONFIGURED =
  "Le direct tournera sur le serveur de Tavro, logiciel fermé : il n'est pas encore en ligne.";

type Props = {
  detail: StrategyDetail;
  live: LiveOverviewState;
  active: boolean;
  onOpenBacktests: () => void;
  onOpenRules: () => void;
  onOpenLibrary: () => void;
  onOpenConnectors: () => void;
};

const ends = (text: string) => (/[.!?…]$/.test(text) ? text : `${text}.`);

function serviceLine(live: LiveOverviewState, running: number): string {
  if (!live.calls.configured) return NOT_CONFIGURED;
  const o = live.overview;
  if (live.error !== null && live.error !== undefined) {
    const error = errorText(live.error);
    return o === undefined || live.readAtMs === null
      ? `Cette stratégie en direct ne se lit pas pour l'instant. ${error}`
      : `${ends(error)} Les chiffres sont ceux lus à ${new Date(live.readAtMs).toLocaleTimeString("fr-FR")}.`;
  }
  if (o === undefined) return "Lecture du service du direct…";
  const where = o.service ? `Tourne sur ${o.service.where}` : "Tourne dans le service du direct";
  const always = o.service
    ? o.service.alwaysOn
      ? ", même logiciel fermé"
      : ", tant que l'aperçu tourne"
    : "";
  const stream =
    running > 0 && o.stream
      ? o.stream.connected
        ? " · flux d'Hyperliquid connecté"
        : " · flux d'Hyperliquid déconnecté"
      : "";
  return `${where}${always}${stream}.`;
}

function returnText(run: LiveRunSummary): string {
  const pct = run.figures?.returnPct;
  return pct === null || pct === undefined ? "—" : `${signed(pct, 2)}${NBSP}%`;
}

/** The "En direct" tab of a strategy page. */
export function LiveTab({
  detail,
  live,
  active,
  onOpenBacktests,
  onOpenRules,
  onOpenLibrary,
  onOpenConnectors,
}: Props) {
  const [kept, setKept] = useState<Map<string, LiveRun>>(new Map());
  const [started, setStarted] = useState<LiveRun[]>([]);
  const [acknowledged, setAcknowledged] = useState<Set<string>>(new Set());
  const [opened, setOpened] = useState<string | null>(null);
  const [full, setFull] = useState<{
    id: string;
    run: LiveRun | null;
    error: string | null;
  } | null>(null);
  const seenRunning = useRef(new Set<string>());

  useEffect(() => {
    setKept((current) => {
      const next = pruneKept(live.overview, current);
      return next.size === current.size ? current : next;
    });
  }, [live.overview]);

  const runs = runsOfStrategy(live.overview, detail.strategyId, kept, started);
  for (const r of runs.running) seenRunning.current.add(r.id);
  // A run seen running here that stopped is told once, until acknowledged.
  const stoppedNotices = runs.stopped.filter(
    (r) => seenRunning.current.has(r.id) && !acknowledged.has(r.id) && opened !== r.id,
  );
  const stale = live.error !== null && live.error !== undefined && live.overview !== undefined;
  const showService = !(runs.running.length > 0 && !stale && live.overview !== undefined);

  const openPast = async (id: string) => {
    setOpened(id);
    const keptRun = kept.get(id);
    if (keptRun) {
      setFull({ id, run: keptRun, error: null });
      return;
    }
    setFull({ id, run: null, error: null });
    try {
      const run = await live.calls.read(id);
      setFull({ id, run, error: null });
    } catch (failure) {
      setFull({ id, run: null, error: errorText(failure) });
    }
  };

  return (
    <section className="live-tab" aria-label="En direct">
      {showService ? (
        <p className="live-service">{serviceLine(live, runs.running.length)}</p>
      ) : null}
      {stoppedNotices.map((r) => (
        <p key={r.id} className="live-service live-service--notice">
          Le direct de la version {r.version} s'est arrêté le {dayAt(r.stoppedMs ?? r.createdMs)} :{" "}
          {r.stop ? r.stop.message || stopKindLabel[r.stop.kind] : "arrêté"}{" "}
          <button
            type="button"
            className="kit-link-button"
            onClick={() => {
              setAcknowledged((a) => new Set(a).add(r.id));
              void openPast(r.id);
              requestAnimationFrame(() =>
                document.getElementById(`live-past-${r.id}`)?.scrollIntoView({ block: "start" }),
              );
            }}
          >
            Voir ce direct
          </button>{" "}
          <button
            type="button"
            className="kit-link-button"
            onClick={() => setAcknowledged((a) => new Set(a).add(r.id))}
          >
            Masquer
          </button>
        </p>
      ))}

      {runs.running.length > 0 ? (
        runs.running.map((run, i) => (
          <RunCard
            key={run.id}
            run={run}
            calls={live.calls}
            active={active}
            first={i === 0}
            readAtMs={live.readAtMs}
            stale={stale}
            onStopped={(answer) => {
              setKept((k) => new Map(k).set(answer.id, answer));
              setAcknowledged((a) => new Set(a).add(answer.id));
              setStarted((s) => s.filter((x) => x.id !== answer.id));
              setOpened(answer.id);
              setFull({ id: answer.id, run: answer, error: null });
            }}
            onOpenRules={onOpenRules}
            onRead={live.refresh}
          />
        ))
      ) : (
        <LaunchForm
          detail={detail}
          live={live}
          active={active}
          onStarted={(run) => setStarted((s) => [...s.filter((x) => x.id !== run.id), run])}
          onOpenBacktests={onOpenBacktests}
          onOpenLibrary={onOpenLibrary}
          onOpenConnectors={onOpenConnectors}
        />
      )}

      {runs.stopped.length > 0 ? (
        <section className="live-past" aria-labelledby="live-past-title">
          <h3
            id="live-past-title"
            className="live-block__title"
            title="Les directs de cette stratégie qui se sont arrêtés, du plus récent au plus ancien : chacun garde ses trades, sa courbe et son journal."
          >
            Directs passés
          </h3>
          <ul className="live-past__rows">
            {runs.stopped.map((r) => (
              <li key={r.id} id={`live-past-${r.id}`}>
                {opened === r.id ? (
                  full?.id === r.id && full.run ? (
                    <RunCard
                      run={full.run}
                      calls={live.calls}
                      active={active}
                      first={false}
                      readAtMs={null}
                      stale={false}
                      onStopped={() => undefined}
                      onClose={() => setOpened(null)}
                      onOpenRules={onOpenRules}
                      onRead={live.refresh}
                    />
                  ) : (
                    <p className="live-hint">
                      {full?.error ?? "Lecture du direct…"}{" "}
                      <button type="button" className="kit-button" onClick={() => setOpened(null)}>
                        Fermer
                      </button>
                    </p>
                  )
                ) : (
                  <button
                    type="button"
                    className="live-past__row"
                    onClick={() => void openPast(r.id)}
                  >
                    <span className="figure">{dayAt(r.startedMs ?? r.createdMs)}</span>
                    <span>v{r.version}</span>
                    <span className="figure">{returnText(r)}</span>
                    <span>
                      {r.figures?.report.trades ?? 0} trade
                      {(r.figures?.report.trades ?? 0) > 1 ? "s" : ""}
                    </span>
                    <span className="live-hint">
                      {sinceText((r.stoppedMs ?? r.createdMs) - (r.startedMs ?? r.createdMs))} ·{" "}
                      {r.stop ? stopKindLabel[r.stop.kind] : "arrêté"} · {capitalText(r.capital)}
                    </span>
                  </button>
                )}
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      <p className="live-foot">
        Compte fictif ou compte démo, jamais d'argent réel. Une mesure, pas une promesse de
        rendement.
      </p>
    </section>
  );
}
