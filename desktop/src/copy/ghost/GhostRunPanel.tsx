import { type RefObject, useEffect, useRef, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { DeleteConfirm } from "../../kit/DeleteConfirm";
import { dollars } from "../../kit/formats/numberFormats";
import { ProgressPanel } from "../../kit/ProgressPanel";
import { isPhoneShell } from "../../kit/phoneShell";
import { usePoll } from "../../kit/poller";
import { dateTimeText } from "../../trending";
import { supersedes } from "../copyView";
import { deleteGhost, readGhost } from "../ghostCalls";
import { PERIOD_LABELS, SIZING_LABELS, settingsSummary } from "../ghostForm";
import { GHOST_PHASES, type GhostRun } from "../ghostRecords";
import { GhostResultView } from "../results/GhostResultView";
import { utcDate } from "../results/resultFormats";

export const RUN_POLL_MS = 1500;
export const RUN_RETRY_MS = 5000;

const FOOTER =
  "Simulation sur le passé, à partir de données publiques : aucune garantie de résultats futurs. Ni conseil en investissement, ni recommandation de copier un trader.";
const NOTE =
  "Le moteur lit l'historique public du wallet (gardé en cache), puis les bougies de chaque marché tradé, rejoue la copie et demande l'avis de l'IA. La première fois, compte quelques minutes ; ensuite, quelques secondes.";

type Props = {
  id: string;
  name: string;
  /** The list still shows the run waiting or running: it was seen active there. */
  listedActive: boolean;
  heading: RefObject<HTMLHeadingElement | null>;
  onRead: (run: GhostRun) => void;
  onEnded: () => void;
  onDeleted: () => void;
};

const active = (run: GhostRun) => run.state === "queued" || run.state === "running";
const phaseIndex = (run: GhostRun) => (run.phase ? GHOST_PHASES.indexOf(run.phase) : -1);

/** Newer state wins: a run read later never goes back on one further along. */
export function runSupersedes(next: GhostRun, current: GhostRun): boolean {
  return supersedes(
    { state: next.state, phaseIndex: phaseIndex(next) },
    { state: current.state, phaseIndex: phaseIndex(current) },
  );
}

/** The share shown in the progress panel: the candles read while reading them, whole after. */
function candleShare(run: GhostRun): number | null {
  const at = phaseIndex(run);
  const candles = GHOST_PHASES.indexOf("Bougies");
  if (at < candles) return 0;
  if (at > candles) return 1;
  const p = run.progress;
  return p && p.total > 0 ? p.done / p.total : 0;
}

const plain = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 2 });

/** "capital … · taille … · levier max ×… · délai … s · slippage … pb[ · exclus : …][ · arrêt à −… %] · lancé le …" */
export function phoneLine(run: GhostRun): string {
  const s = run.settings;
  const parts = [
    `capital ${dollars(s.capital)}`,
    `taille ${SIZING_LABELS[s.sizing]}${s.sizing === "fixed" ? ` (${dollars(s.fixedNotional)} par trade)` : ""}`,
    `levier max ×${plain.format(s.maxLeverage)}`,
    `délai ${plain.format(s.delayS)}\u00a0s`,
    `slippage ${plain.format(s.slippageBps)}\u00a0pb`,
  ];
  if (s.excludedCoins.length > 0) parts.push(`exclus : ${s.excludedCoins.join(", ")}`);
  if (s.stopLossPct !== null) parts.push(`arrêt à \u2212${plain.format(s.stopLossPct)}\u00a0%`);
  parts.push(`lancé le ${dateTimeText(run.createdAt)}`);
  return parts.join(" · ");
}

export function GhostRunPanel({
  id,
  name,
  listedActive,
  heading,
  onRead,
  onEnded,
  onDeleted,
}: Props) {
  const seenActive = useRef(false);
  const endReported = useRef(false);
  const poll = usePoll(`ghost-run:${id}`, {
    read: (signal) => readGhost(apiClient, id, signal),
    next: (run) => (active(run) ? RUN_POLL_MS : null),
    supersedes: runSupersedes,
    retryMs: RUN_RETRY_MS,
  });
  const run = poll.value;
  const [deleting, setDeleting] = useState(false);
  const [deleteProblem, setDeleteProblem] = useState<string | null>(null);

  useEffect(() => {
    if (!run) return;
    onRead(run);
    if (active(run)) seenActive.current = true;
    else if ((seenActive.current || listedActive) && !endReported.current) {
      // Once per run: the list read again shows its returns.
      endReported.current = true;
      onEnded();
    }
  }, [run, listedActive, onRead, onEnded]);

  if (!run) {
    if (poll.error) return <p className="copy-problem">{errorText(poll.error)}</p>;
    return <p>Lecture du backtest fantôme…</p>;
  }
  const s = run.settings;
  const range = run.result
    ? ` · du ${utcDate(run.result.period.start)} au ${utcDate(run.result.period.end)}`
    : "";
  const remove = async () => {
    setDeleting(true);
    setDeleteProblem(null);
    try {
      await deleteGhost(apiClient, run.id);
      onDeleted();
    } catch (e) {
      setDeleteProblem(errorText(e));
      setDeleting(false);
    }
  };
  return (
    <section className="copy-run" aria-labelledby={`ghost-run-${run.id}`}>
      <h2
        id={`ghost-run-${run.id}`}
        ref={heading}
        tabIndex={-1}
        title={`Backtest fantôme : une simulation sur le passé, à partir de données publiques. ${settingsSummary(s)}.`}
      >
        Backtest fantôme · {PERIOD_LABELS[s.periodDays]}
        {range}
      </h2>
      {isPhoneShell() ? (
        <>
          <p>{name}</p>
          <p className="copy-help">{phoneLine(run)}</p>
        </>
      ) : null}
      {poll.error ? (
        <p className="copy-problem" role="status">
          Mise à jour impossible : {errorText(poll.error)} Nouvel essai dans quelques secondes.
        </p>
      ) : null}
      {active(run) ? (
        <ProgressPanel
          title="Backtest fantôme en cours"
          phases={GHOST_PHASES}
          phase={run.state === "queued" ? null : run.phase}
          waiting={
            run.state === "queued"
              ? "En file d'attente : un autre backtest fantôme passe d'abord."
              : null
          }
          step={run.progress?.step ?? null}
          done={run.progress?.done ?? 0}
          total={run.progress?.total ?? 0}
          share={run.state === "queued" ? 0 : candleShare(run)}
          startedAt={run.createdAt}
          note={NOTE}
        />
      ) : null}
      {run.state === "failed" ? (
        <p className="copy-problem">{run.error ?? "Le backtest fantôme a échoué."}</p>
      ) : null}
      {run.result ? <GhostResultView run={run} result={run.result} /> : null}
      {!active(run) ? (
        <DeleteConfirm
          label="Supprimer ce backtest"
          busy={deleting}
          problem={deleteProblem}
          onConfirm={() => void remove()}
        >
          Supprimer le backtest fantôme du {dateTimeText(run.createdAt)} (
          {PERIOD_LABELS[s.periodDays]}) ? Il est effacé pour de bon : tu pourras le relancer avec
          les mêmes réglages.
        </DeleteConfirm>
      ) : null}
      {run.disclaimer !== FOOTER ? <p className="copy-help">{run.disclaimer}</p> : null}
    </section>
  );
}
