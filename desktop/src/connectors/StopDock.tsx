import { useEffect, useState } from "react";
import { errorText } from "../foundation/errorText";
import { useElapsed } from "../kit/useElapsed";
import { parisAt } from "./amounts";
import type { ExecutionCalls } from "./executionCalls";
import type { KillSwitch, StopReport } from "./executionReaders";

/** "Aucun connecteur atteint…" or how many were unplugged, then a warning if one failed. */
export function stopSummary(reports: readonly StopReport[]): string {
  const unplugged = reports.filter((r) => r.action === "not_connected").length;
  const plugged = reports.filter((r) => r.action !== "not_connected");
  let text: string;
  if (plugged.length === 0 && unplugged === 0) {
    text =
      "Aucun connecteur atteint : rien n'a été annulé ni fermé. Un compte débranché garde ses ordres et ses positions : branche-le, puis relance l'arrêt pour les fermer.";
  } else if (unplugged === 1) {
    text =
      "Un connecteur n'était pas branché : rien n'y a été annulé ni fermé (détail ci-dessous).";
  } else if (unplugged > 1) {
    text = `${unplugged} connecteurs n'étaient pas branchés : rien n'y a été annulé ni fermé (détail ci-dessous).`;
  } else {
    text = "";
  }
  if (plugged.some((r) => r.ok !== true)) {
    text += `${text ? " " : ""}Une annulation ou une fermeture n'a pas abouti : des ordres ou des positions peuvent rester ouverts, relis le compte.`;
  }
  return text;
}

export function reportLine(r: StopReport): string {
  const what =
    r.action === "not_connected"
      ? "non branché : rien n'a été annulé ni fermé"
      : (r.message ?? (r.ok === false ? "échec" : r.ok === true ? "fait" : "réponse sans détail"));
  return `${r.connector ?? "—"} : ${what}`;
}

/** "Arrêt actif depuis … · raison." */
export function activeText(k: KillSwitch, now = Date.now()): string {
  let t = "Arrêt actif";
  if (k.sinceMs !== null) t += ` depuis ${parisAt(k.sinceMs, now)} (heure de Paris)`;
  if (k.reason) t += ` · ${k.reason}`;
  if (!/[.!?…]$/u.test(t)) t += ".";
  return `${t} Aucun nouvel ordre ne part ; fermer une position reste possible.`;
}

type Props = {
  calls: ExecutionCalls;
  killSwitch: KillSwitch | null;
  onChanged: () => void;
  onKillSwitch: (k: KillSwitch) => void;
};

export function StopDock({ calls, killSwitch, onChanged, onKillSwitch }: Props) {
  const [stopping, setStopping] = useState(false);
  const [stoppingSince, setStoppingSince] = useState<number | null>(null);
  const elapsed = useElapsed(stoppingSince);
  const [feedback, setFeedback] = useState<{ head: string; lines: string[] } | null>(null);
  const [asking, setAsking] = useState(false);
  const [resuming, setResuming] = useState(false);
  const [resumeNote, setResumeNote] = useState<string | null>(null);
  useEffect(() => {
    if (killSwitch && !killSwitch.active) setAsking(false);
  }, [killSwitch]);

  const stop = async () => {
    if (stopping) return;
    setStopping(true);
    setStoppingSince(Date.now());
    try {
      const answer = await calls.stop();
      onKillSwitch(answer.killSwitch);
      setFeedback({
        head: `Arrêt demandé à ${parisAt(Date.now())}. ${stopSummary(answer.reports)}`.trim(),
        lines: answer.reports.map(reportLine),
      });
    } catch (e) {
      setFeedback({ head: `L'arrêt n'a pas pu être demandé : ${errorText(e)}`, lines: [] });
    } finally {
      setStopping(false);
      setStoppingSince(null);
      onChanged();
    }
  };
  const resume = async () => {
    setResuming(true);
    try {
      await calls.resume();
      setResumeNote(
        `Réarmé à ${parisAt(Date.now())} : les ordres de test peuvent de nouveau partir.`,
      );
      setAsking(false);
    } catch (e) {
      setResumeNote(`Le réarmement a échoué : ${errorText(e)}`);
    } finally {
      setResuming(false);
      onChanged();
    }
  };
  return (
    <section className="cx-dock" aria-label="Arrêt d'urgence">
      <h2>Arrêt d'urgence</h2>
      <p>
        {killSwitch === null
          ? "État de l'arrêt en cours de lecture…"
          : killSwitch.active
            ? activeText(killSwitch)
            : "Annule les ordres ouverts, ferme les positions et bloque tout nouvel ordre, sur chaque connecteur branché."}
      </p>
      <button type="button" className="cx-danger" onClick={stop}>
        Tout arrêter
      </button>
      {killSwitch?.active && (
        <button type="button" onClick={() => setAsking(true)}>
          Réarmer
        </button>
      )}
      {stopping && <p role="status">Arrêt en cours… {Math.floor((elapsed ?? 0) / 1000)} s</p>}
      {asking && (
        <div
          role="alertdialog"
          aria-label="Réarmer ?"
          className="cx-confirm"
          onKeyDown={(e) => {
            if (e.key === "Escape") setAsking(false);
          }}
        >
          <p>
            Réarmer ? Les ordres de test pourront de nouveau partir vers le simulateur, dans les
            limites des garde-fous. Les positions fermées ne sont pas rouvertes.
          </p>
          <button type="button" onClick={resume} disabled={resuming}>
            {resuming ? "Réarmement…" : "Oui, réarmer"}
          </button>
          <button type="button" onClick={() => setAsking(false)}>
            Annuler
          </button>
        </div>
      )}
      {resumeNote && <p role="status">{resumeNote}</p>}
      {feedback && (
        <div className="cx-feedback" role="status">
          <p>{feedback.head}</p>
          <ul>
            {feedback.lines.map((l) => (
              <li key={l}>{l}</li>
            ))}
          </ul>
          <button type="button" onClick={() => setFeedback(null)}>
            Fermer
          </button>
        </div>
      )}
    </section>
  );
}
