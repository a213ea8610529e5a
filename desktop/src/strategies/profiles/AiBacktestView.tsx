import { useEffect, useRef, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { Notice } from "../../kit/Notice";
import { usePoll } from "../../kit/poller";
import { SegmentedControl } from "../../kit/SegmentedControl";
import { EquityChart } from "../backtests/EquityChart";
import { backtestNext, backtestSupersedes, defaultDays, equityNumbers } from "./backtestState";
import {
  listBacktests,
  readBacktestRecord,
  readEstimateFor,
  readPassDecisions,
  resumeBacktest,
  startBacktest,
} from "./profileCalls";
import {
  costText,
  entryLabel,
  exitReasonLabel,
  moneyText,
  pctText,
  periodLabel,
  priceText,
} from "./profileLabels";
import type { AiBacktest, Estimate, PassDecision, PassReport } from "./profileRecords";

type Props = {
  profileId: string;
  version: number;
  active: boolean;
  hasTriggers: boolean;
  onDone: () => void;
};

/** "Backtest": the AI applies the profile to a past period. */
export function AiBacktestView({ profileId, version, active, hasTriggers, onDone }: Props) {
  const list = usePoll(`profile-backtests:${profileId}:${version}`, {
    read: (signal) => listBacktests(apiClient, profileId, version, signal),
    next: () => null,
    enabled: active,
  });
  const [days, setDays] = useState<number | null>(null);
  const [passes, setPasses] = useState<"1" | "3">("1");
  const [openId, setOpenId] = useState<string | null>(null);
  const [estimate, setEstimate] = useState<Estimate | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [starting, setStarting] = useState(false);
  const chosen = days ?? defaultDays(list.value);
  const shownId = openId ?? list.value?.backtests[0]?.backtestId ?? null;

  const current = usePoll(`profile-backtest:${profileId}:${shownId ?? ""}`, {
    read: (signal) => readBacktestRecord(apiClient, profileId, shownId ?? "", signal),
    next: backtestNext,
    supersedes: backtestSupersedes,
    enabled: active && shownId !== null,
  });
  const wasRunning = useRef(false);
  useEffect(() => {
    const b = current.value;
    if (!b) return;
    if (wasRunning.current && b.status !== "running") {
      void list.refresh();
      onDone();
    }
    wasRunning.current = b.status === "running";
  }, [current.value, list, onDone]);

  useEffect(() => {
    if (!hasTriggers || !list.value?.triggers) {
      setEstimate(null);
      return;
    }
    const controller = new AbortController();
    readEstimateFor(apiClient, profileId, version, chosen, controller.signal).then(
      setEstimate,
      () => setEstimate(null),
    );
    return () => controller.abort();
  }, [hasTriggers, list.value?.triggers, profileId, version, chosen]);

  const period = list.value?.periods.find((p) => p.days === chosen);
  const start = async () => {
    setStarting(true);
    setError(null);
    try {
      const b = await startBacktest(apiClient, profileId, version, chosen, passes === "3" ? 3 : 1);
      current.offer(b);
      wasRunning.current = true;
      setOpenId(b.backtestId);
      void list.refresh();
    } catch (e) {
      setError(e);
    } finally {
      setStarting(false);
    }
  };

  return (
    <section className="profiles-section" aria-label="Backtest">
      <p>
        L'IA applique ta stratégie à une période passée ; une version ne se verrouille qu'après au
        moins un backtest.
      </p>
      <div className="profiles-row">
        <SegmentedControl
          label="Période"
          options={[1, 3, 7, 14].map((d) => ({
            value: String(d),
            label: periodLabel[d] ?? `${d} jours`,
          }))}
          value={String(chosen)}
          onChange={(v) => setDays(Number(v))}
        />
        <SegmentedControl
          label="Passes"
          options={[
            { value: "1", label: "1 passe" },
            { value: "3", label: "3 passes" },
          ]}
          value={passes}
          onChange={setPasses}
        />
        <button
          type="button"
          className="kit-button kit-button--primary"
          disabled={
            starting ||
            current.value?.status === "running" ||
            (period?.unavailable ?? null) !== null
          }
          onClick={() => void start()}
        >
          {starting ? "Lancement…" : "Lancer le backtest"}
        </button>
      </div>
      <p className="profiles-faint">
        {period?.unavailable ??
          (estimate
            ? `${estimate.decisions} décision(s) sur ${estimate.instants} instant(s) : l'IA n'est interrogée que quand un déclencheur est rempli (${estimate.triggers}).`
            : period?.decisions !== null && period?.decisions !== undefined
              ? `${period.decisions} décision(s) par passe, à chaque pas de décision.`
              : "")}
        {list.value?.averageCostUsd !== null && list.value?.averageCostUsd !== undefined
          ? ` Coût moyen mesuré : ${costText(list.value.averageCostUsd)} (${list.value.measuredCalls} appels, modèles simulés).`
          : ""}
      </p>
      {error !== null ? <Notice tone="error">{errorText(error)}</Notice> : null}
      {list.value && list.value.backtests.length > 1 ? (
        <ul className="profiles-chips" aria-label="Backtests de cette version">
          {list.value.backtests.map((b) => (
            <li key={b.backtestId}>
              <button
                type="button"
                className={`profiles-version${b.backtestId === shownId ? " profiles-version--current" : ""}`}
                aria-pressed={b.backtestId === shownId}
                onClick={() => setOpenId(b.backtestId)}
              >
                {periodLabel[b.days] ?? `${b.days} jours`} · {b.passes} passe(s) ·{" "}
                {b.status === "done"
                  ? "terminé"
                  : b.status === "running"
                    ? "en cours"
                    : "incomplet"}
                {b.current ? "" : " · autre contenu"}
              </button>
            </li>
          ))}
        </ul>
      ) : null}
      {current.value ? (
        <BacktestDetail backtest={current.value} profileId={profileId} onResumed={current.offer} />
      ) : null}
    </section>
  );
}

function BacktestDetail({
  backtest: b,
  profileId,
  onResumed,
}: {
  backtest: AiBacktest;
  profileId: string;
  onResumed: (b: AiBacktest) => void;
}) {
  const [error, setError] = useState<unknown>(null);
  const [resuming, setResuming] = useState(false);
  return (
    <div className="profiles-backtest">
      <h4>
        Du {b.startLabel} au {b.endLabel} · {b.passes} passe(s) · {b.models.join(", ")}{" "}
        (simulations)
      </h4>
      {b.status === "running" ? (
        <p role="status">
          L'IA décide… {b.obtained} / {b.expectedUpFront} décision(s)
          <progress max={b.expectedUpFront || 1} value={b.obtained} />
        </p>
      ) : null}
      {b.status === "incomplete" ? (
        <Notice tone="warn">
          {b.lastError || "Ce backtest n'est pas allé au bout."} ({b.obtained} / {b.expectedUpFront}{" "}
          décisions){" "}
          <button
            type="button"
            className="kit-link-button"
            disabled={resuming}
            onClick={() => {
              setResuming(true);
              resumeBacktest(apiClient, profileId, b.backtestId)
                .then(onResumed, setError)
                .finally(() => setResuming(false));
            }}
          >
            {resuming ? "Reprise…" : "Reprendre"}
          </button>
        </Notice>
      ) : null}
      {error !== null ? <Notice tone="error">{errorText(error)}</Notice> : null}
      {b.status === "done" ? (
        <>
          <p className="profiles-faint">
            Capital {moneyText(b.settings.capital)} · frais{" "}
            {pctText(String(Number(b.settings.feeRate) * 100), false, null)} par côté · glissement{" "}
            {pctText(String(Number(b.settings.slippage) * 100), false, null)} · coût{" "}
            {costText(b.costUsd)}
            {b.consistency
              ? ` · constance : ${b.consistency.identical} décision(s) identiques sur ${b.consistency.shared}`
              : ""}
          </p>
          {b.passReports.map((r) => (
            <PassReportView
              key={r.number}
              report={r}
              profileId={profileId}
              backtestId={b.backtestId}
            />
          ))}
        </>
      ) : null}
    </div>
  );
}

function PassReportView({
  report: r,
  profileId,
  backtestId,
}: {
  report: PassReport;
  profileId: string;
  backtestId: string;
}) {
  const [decisions, setDecisions] = useState<PassDecision[] | null>(null);
  const [error, setError] = useState<unknown>(null);
  const skipped = Object.entries(r.skipped);
  return (
    <article className="profiles-pass" aria-label={`Passe ${r.number}`}>
      <h5>
        Passe {r.number}
        {r.complete ? "" : " (incomplète)"}
      </h5>
      <dl className="profiles-figures">
        <div>
          <dt>Résultat net</dt>
          <dd>
            {moneyText(r.netUsd, true)} ({pctText(r.netPct, true)})
          </dd>
        </div>
        <div>
          <dt>Brut</dt>
          <dd>{moneyText(r.grossUsd, true)}</dd>
        </div>
        <div>
          <dt>Frais</dt>
          <dd>{moneyText(r.feesUsd)}</dd>
        </div>
        <div>
          <dt>Financement</dt>
          <dd>{moneyText(r.fundingUsd, true)}</dd>
        </div>
        <div>
          <dt>Baisse maximale</dt>
          <dd>{pctText(r.maxDrawdownPct)}</dd>
        </div>
        <div>
          <dt>Trades</dt>
          <dd>
            {r.tradeCount} ({r.wins} gagnant(s), {r.losses} perdant(s))
          </dd>
        </div>
        <div>
          <dt>Décisions</dt>
          <dd>
            {r.asked} demandée(s), {r.missing} manquante(s), {r.refused.length} refusée(s)
          </dd>
        </div>
      </dl>
      {skipped.length > 0 ? (
        <p className="profiles-faint">
          Écartées : {skipped.map(([k, n]) => `${k} (${n})`).join(", ")}
        </p>
      ) : null}
      {r.equity.length > 1 ? (
        <EquityChart
          equity={equityNumbers(r.equity)}
          capital={Number(r.capital)}
          verificationFromMs={null}
        />
      ) : null}
      {r.trades.length > 0 ? (
        <table className="profiles-table">
          <caption>Les trades de la passe {r.number}</caption>
          <thead>
            <tr>
              <th scope="col">Marché</th>
              <th scope="col">Sens</th>
              <th scope="col">Ouvert</th>
              <th scope="col">Entrée</th>
              <th scope="col">Sortie</th>
              <th scope="col">Raison</th>
              <th scope="col">Net</th>
              <th scope="col">Règles, justification</th>
            </tr>
          </thead>
          <tbody>
            {r.trades.map((t) => (
              <tr key={`${t.market}-${t.openedAt}`}>
                <td>{t.market}</td>
                <td>{t.side === "long" ? "Achat" : "Vente"}</td>
                <td>{t.openedLabel}</td>
                <td>{priceText(t.entryPrice)}</td>
                <td>{priceText(t.exitPrice)}</td>
                <td>{exitReasonLabel[t.exitReason]}</td>
                <td>{moneyText(t.netUsd, true)}</td>
                <td>
                  {t.rulesCited.join(", ")}{" "}
                  <span className="profiles-faint">{t.justification}</span>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : (
        <p className="profiles-faint">Aucun trade sur cette passe.</p>
      )}
      {r.refused.length > 0 ? (
        <details>
          <summary>Décisions refusées ({r.refused.length})</summary>
          <ul>
            {r.refused.map((x) => (
              <li key={`${x.market}-${x.at}`}>
                {x.market} · {new Date(x.at).toISOString().slice(0, 16).replace("T", " ")} UTC :{" "}
                {x.reasons.join(" ")}
              </li>
            ))}
          </ul>
        </details>
      ) : null}
      <button
        type="button"
        className="kit-link-button"
        onClick={() =>
          decisions
            ? setDecisions(null)
            : readPassDecisions(apiClient, profileId, backtestId, r.number).then(
                setDecisions,
                setError,
              )
        }
      >
        {decisions ? "Masquer les décisions" : "Voir les décisions de la passe"}
      </button>
      {error !== null ? <Notice tone="error">{errorText(error)}</Notice> : null}
      {decisions ? (
        <ul className="profiles-decisions">
          {decisions.map((d) => (
            <li key={`${d.market}-${d.at}`}>
              {d.atLabel} · {d.market} ·{" "}
              {d.decision ? entryLabel[d.decision.entry] : "aucune décision"} · {d.model}
              {d.error ? ` · ${d.error}` : ""}
            </li>
          ))}
        </ul>
      ) : null}
    </article>
  );
}
