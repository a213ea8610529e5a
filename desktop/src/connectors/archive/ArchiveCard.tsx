import { useEffect, useId, useRef, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { Pill } from "../../kit/Pill";
import { usePoll } from "../../kit/poller";
import { parisAt } from "../amounts";
import type { ArchiveCalls } from "./archiveCalls";
import type { ArchiveStatus } from "./archiveReaders";
import {
  bytesText,
  catalogueOption,
  ceilingBytes,
  ceilingEstimate,
  ceilingFieldText,
  checkBefore,
  checkLines,
  checkVerdict,
  count,
  defaultMonth,
  dollars,
  fetchQuestion,
  footText,
  jobLine,
  jobRunning,
  keyPill,
  keyStateText,
  monthText,
  planLines,
  resumable,
  sampleCostText,
  sampleLines,
} from "./archiveTexts";

type Stamped = { status: ArchiveStatus; stamp: number };

type Action = "catalogue" | "plan" | "sample" | "fetch" | "check" | "stop";

/** The archive of past executions: months, a month's size and cost, one hour, the month, the check. */
export function ArchiveCard({ calls, active }: { calls: ArchiveCalls; active: boolean }) {
  const changes = useRef(0);
  const poll = usePoll<Stamped>("archive-status", {
    read: async (signal) => {
      const stamp = changes.current;
      return { status: await calls.status(signal), stamp };
    },
    next: (s) => (jobRunning(s.status.job) ? 3000 : 30000),
    // A status read before an action's answer never replaces what that action answered.
    supersedes: (next, current) => next.stamp >= current.stamp,
    enabled: active,
  });
  const status = poll.value?.status ?? null;
  const [action, setAction] = useState<Action | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [chosen, setChosen] = useState<string | null>(null);
  const [ceilingTyped, setCeilingTyped] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const ids = useId();
  const confirmButton = useRef<HTMLButtonElement>(null);
  // The question takes the focus once, when it is asked.
  useEffect(() => {
    if (asking) confirmButton.current?.focus();
  }, [asking]);

  const month = chosen ?? (status ? defaultMonth(status) : null);

  async function run(kind: Action, call: () => Promise<ArchiveStatus>) {
    if (action) return;
    setAction(kind);
    setFailure(null);
    try {
      const answer = await call();
      changes.current += 1;
      poll.offer({ status: answer, stamp: changes.current });
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setAction(null);
    }
  }

  if (!status) {
    return (
      <article className="cx-card arc-card" aria-labelledby={`${ids}-title`}>
        <p className="cx-kicker">Historique long</p>
        <h3 id={`${ids}-title`}>Archive d'Hyperliquid</h3>
        {poll.error ? (
          <p className="cx-error" role="alert">
            {errorText(poll.error)}
          </p>
        ) : (
          <p>Lecture de l'état de l'archive…</p>
        )}
      </article>
    );
  }

  const job = status.job;
  const running = jobRunning(job);
  const plan = month ? status.plans.find((p) => p.month === month) : undefined;
  const sample = month ? status.samples.find((s) => s.month === month) : undefined;
  const read = month ? status.months.find((m) => m.month === month) : undefined;
  const check = month ? status.checks.find((c) => c.month === month) : undefined;
  const fetching = running && job?.kind === "fetch" && job.month === month;
  const estimate = plan ? ceilingFieldText(ceilingEstimate(plan.toReadBytes)) : "";
  const ceilingText = ceilingTyped ?? estimate;
  const ceiling = ceilingBytes(ceilingText);
  const busy = action !== null || running;

  return (
    <article className="cx-card arc-card" aria-labelledby={`${ids}-title`}>
      <p className="cx-kicker">Historique long</p>
      <div className="arc-head">
        <h3 id={`${ids}-title`}>Archive d'Hyperliquid</h3>
        <Pill tone={status.keys.state === "configured" ? "up" : "warn"} text={keyPill(status)} />
        {running && <Pill tone="info" text="Lecture en cours" />}
      </div>
      <p>
        Les exécutions passées de tous les comptes d'Hyperliquid, depuis le{" "}
        {status.firstDay.split("-").reverse().join("/")}, dans l'archive officielle d'Hyperliquid
        (S3, à Tokyo). Tavro paie le transfert, par ton compte AWS : rien n'est lu sans que la
        taille et le coût soient dits d'abord.
      </p>
      {status.keys.source === null && status.keys.state === "configured" && (
        <p className="cx-hint">
          Ici, l'archive est simulée par le moteur, à partir des traders simulés : rien ne part vers
          AWS, rien n'est payé, et aucune clé n'est demandée ni gardée. Tailles et coûts sont ceux
          qu'AWS compterait.
        </p>
      )}
      {status.keys.state !== "configured" ? (
        <div className="arc-keys">
          <p>{keyStateText(status.keys.state)}</p>
          <ol>
            <li>
              Crée un compte AWS, avec un moyen de paiement : le transfert est payé par celui qui
              lit.
            </li>
            <li>
              Crée un utilisateur IAM qui ne peut que lister et lire le bucket {status.bucket},
              jamais le compte racine, et pose une alerte de budget.
            </li>
            <li>
              Crée ses clés d'accès et range-les dans le coffre de clés du système (le Gestionnaire
              d'identification sous Windows, le trousseau sous Linux), jamais dans un fichier du
              projet ni dans un journal.
            </li>
          </ol>
          <p>La carte change dès que le moteur trouve les deux clés dans le coffre.</p>
        </div>
      ) : (
        <ol className="arc-steps">
          <li>
            <h4>Les mois de l'archive</h4>
            {!status.catalogue && <p className="cx-hint">Une requête à AWS, moins d'un centime.</p>}
            <div className="arc-row">
              <button
                type="button"
                disabled={busy}
                onClick={() => void run("catalogue", calls.catalogue)}
              >
                {action === "catalogue"
                  ? "Liste…"
                  : status.catalogue
                    ? "Relister"
                    : "Lister les mois"}
              </button>
              {status.catalogue && (
                <label>
                  Mois{" "}
                  <select
                    value={month ?? ""}
                    onChange={(e) => {
                      setChosen(e.target.value);
                      setCeilingTyped(null);
                      setAsking(false);
                    }}
                  >
                    {status.catalogue.months.map((m) => (
                      <option key={m.month} value={m.month}>
                        {catalogueOption(m)}
                      </option>
                    ))}
                  </select>
                </label>
              )}
            </div>
            {status.catalogue && (
              <p className="cx-hint">Listés {parisAt(status.catalogue.listedAtMs)}.</p>
            )}
          </li>
          {month && (
            <li>
              <h4>{monthText(month)} : taille et coût</h4>
              {!plan && (
                <p className="cx-hint">
                  Une ou deux requêtes : les fichiers du mois, leur taille, les heures absentes.
                </p>
              )}
              <button
                type="button"
                disabled={busy}
                onClick={() => void run("plan", () => calls.plan(month))}
              >
                {action === "plan" ? "Liste…" : plan ? "Relister" : "Lister ce mois"}
              </button>
              {plan && (
                <>
                  {planLines(plan, status).map((line) => (
                    <p key={line}>{line}</p>
                  ))}
                  <p className="cx-hint">Listé {parisAt(plan.listedAtMs)}.</p>
                </>
              )}
            </li>
          )}
          {month && plan?.firstFile && (
            <li>
              <h4>Une heure d'abord, pour le format</h4>
              {!sample && <p className="cx-hint">{sampleCostText(plan, status)}</p>}
              <button
                type="button"
                disabled={busy}
                onClick={() => void run("sample", () => calls.sample(month))}
              >
                {action === "sample"
                  ? "Lecture…"
                  : sample
                    ? "Relire l'heure"
                    : `Lire ${plan.firstFile.label} (${bytesText(plan.firstFile.size)})`}
              </button>
              {sample && (
                <>
                  <p>
                    <strong className={sample.readable ? "cx-ok" : "cx-warn"}>
                      {sample.readable ? "Format attendu" : "Format inattendu"}
                    </strong>
                  </p>
                  {sampleLines(sample).map((line) => (
                    <p key={line}>{line}</p>
                  ))}
                </>
              )}
            </li>
          )}
          {month && plan && sample?.readable && (
            <li>
              <h4>Le mois entier</h4>
              {read ? (
                <p>
                  {count(read.hours)} heures lues · {count(read.stats.fills)} exécutions ·{" "}
                  {count(read.wallets)} wallets · {bytesText(read.storeBytes)} rangés sur le poste
                </p>
              ) : fetching ? (
                <p>La lecture est en cours : son avancement est juste en dessous.</p>
              ) : (
                <>
                  <label className="arc-field">
                    Plafond, en Go
                    <input
                      inputMode="decimal"
                      value={ceilingText}
                      aria-describedby={`${ids}-ceiling`}
                      onChange={(e) => {
                        setAsking(false);
                        setCeilingTyped(e.target.value === "" ? null : e.target.value);
                      }}
                    />
                  </label>
                  <span id={`${ids}-ceiling`} className="cx-hint">
                    Ce qui reste à lire, plus 5{"\u00a0"}%.
                  </span>
                  {!asking ? (
                    <button
                      type="button"
                      disabled={busy || ceiling === null}
                      onClick={() => setAsking(true)}
                    >
                      Lire le mois ({bytesText(plan.toReadBytes)}, environ{" "}
                      {dollars(plan.cost.totalUsd)})
                    </button>
                  ) : (
                    ceiling !== null && (
                      <fieldset
                        className="arc-ask"
                        onKeyDown={(e) => {
                          if (e.key === "Escape") setAsking(false);
                        }}
                      >
                        <legend className="cx-sr">Confirmer la lecture du mois</legend>
                        <p>{fetchQuestion(month, ceiling, plan, status)}</p>
                        <button
                          type="button"
                          disabled={busy}
                          ref={confirmButton}
                          onClick={() => {
                            setAsking(false);
                            void run("fetch", () => calls.fetch(month, ceiling));
                          }}
                        >
                          Confirmer la lecture
                        </button>
                        <button type="button" onClick={() => setAsking(false)}>
                          Annuler
                        </button>
                      </fieldset>
                    )
                  )}
                </>
              )}
            </li>
          )}
          {month && read && (
            <li>
              <h4>Le contrôle contre l'API</h4>
              {!check && <p className="cx-hint">{checkBefore(status)}</p>}
              <button
                type="button"
                disabled={busy}
                onClick={() => void run("check", () => calls.check(month))}
              >
                {action === "check" ? "Contrôle…" : check ? "Recontrôler" : "Contrôler"}
              </button>
              {check && (
                <>
                  <p>
                    <strong className={checkVerdict(check) === "Écarts" ? "cx-warn" : "cx-ok"}>
                      {checkVerdict(check)}
                    </strong>
                  </p>
                  {checkLines(check).map((line) => (
                    <p key={line}>{line}</p>
                  ))}
                </>
              )}
            </li>
          )}
        </ol>
      )}
      {job && (
        <div className="arc-job" aria-live="polite">
          <p>{jobLine(job)}</p>
          {running && (
            <>
              <progress
                max={Math.max(1, job.total)}
                value={job.done}
                aria-label={`Avancement : ${count(job.done)} fichiers sur ${count(job.total)}`}
              />
              <button
                type="button"
                disabled={action === "stop"}
                onClick={() => void run("stop", calls.stop)}
              >
                {action === "stop" ? "Arrêt…" : "Arrêter après ce fichier"}
              </button>
            </>
          )}
          {!running && job.error && <p className="cx-error">{job.error}</p>}
          {resumable(job) && (
            <button
              type="button"
              disabled={action !== null}
              onClick={() =>
                void run(job.kind, () =>
                  job.kind === "fetch"
                    ? calls.fetch(job.month, job.capBytes ?? ceiling ?? 1)
                    : job.kind === "sample"
                      ? calls.sample(job.month)
                      : calls.check(job.month),
                )
              }
            >
              Reprendre
            </button>
          )}
        </div>
      )}
      {failure && (
        <p className="cx-error" role="alert">
          {failure}
        </p>
      )}
      {poll.error ? <p className="cx-error">{errorText(poll.error)}</p> : null}
      <p className="cx-hint arc-foot">{footText(status)}</p>
    </article>
  );
}
