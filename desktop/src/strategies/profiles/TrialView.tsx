import { useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { Notice } from "../../kit/Notice";
import { usePoll } from "../../kit/poller";
import {
  answerSituation,
  explainSituation,
  listTrials,
  makeExample,
  readSituationSnapshot,
  runTrial,
  startTrial,
} from "./profileCalls";
import { costText, entryLabel, priceText } from "./profileLabels";
import type { MarketSnapshot, ProfileDetail, Rule, Situation, Trial } from "./profileRecords";
import { SnapshotChart } from "./SnapshotChart";
import { decisionFrom, trialNext } from "./trialState";

type Props = {
  profileId: string;
  version: number;
  active: boolean;
  rules: Rule[];
  onProfile: (detail: ProfileDetail) => void;
  /** The trial was revealed: the version's tried contents and AI spend changed. */
  onRevealed: () => void;
};

/** "Épreuve": 8 past situations, the trader first and blind, then the AI models. */
export function TrialView({ profileId, version, active, rules, onProfile, onRevealed }: Props) {
  const [trial, setTrial] = useState<Trial | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const list = usePoll(`profile-trials:${profileId}:${version}`, {
    read: (signal) => listTrials(apiClient, profileId, version, signal),
    next: (value) => trialNext(value.current),
    enabled: active,
  });
  const shown = trial ?? list.value?.current ?? null;

  const act = async (work: () => Promise<Trial>) => {
    setBusy(true);
    setError(null);
    try {
      setTrial(await work());
    } catch (e) {
      setError(e);
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="profiles-section" aria-label="Épreuve">
      <p>
        Vous décidez tous les deux sur 8 situations passées, toi d'abord, à l'aveugle : la date
        reste cachée jusqu'au verdict.
      </p>
      {error !== null ? <Notice tone="error">{errorText(error)}</Notice> : null}
      {list.error !== null && list.value === undefined ? (
        <Notice tone="error">{errorText(list.error)}</Notice>
      ) : null}
      <button
        type="button"
        className="kit-button"
        disabled={busy}
        onClick={() => void act(() => startTrial(apiClient, profileId, version))}
      >
        {shown ? "Nouvelle épreuve" : "Commencer l'épreuve"}
      </button>
      {shown ? (
        <>
          <p role="status">
            {shown.revealed
              ? `Verdict : ${shown.score?.agreements ?? 0} accord(s) sur ${shown.size}, ${shown.score?.consistent ?? 0} situation(s) où l'IA est constante.`
              : `${shown.traderAnswered} / ${shown.size} réponse(s) de ta part.`}
          </p>
          {shown.revealed && shown.score ? (
            <table className="profiles-table">
              <caption>Accord par cas (le tien)</caption>
              <thead>
                <tr>
                  <th scope="col">Cas</th>
                  <th scope="col">Situations</th>
                  <th scope="col">Accords</th>
                </tr>
              </thead>
              <tbody>
                {(["long", "short", "none"] as const).map((c) => (
                  <tr key={c}>
                    <td>{entryLabel[c]}</td>
                    <td>{shown.score?.byCase[c].situations}</td>
                    <td>{shown.score?.byCase[c].agreements}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          ) : null}
          {!shown.revealed && shown.traderDone ? (
            <button
              type="button"
              className="kit-button kit-button--primary"
              disabled={busy}
              onClick={() =>
                void act(async () => {
                  const out = await runTrial(apiClient, profileId, shown.trialId);
                  onRevealed();
                  return out;
                })
              }
            >
              {busy ? "Les modèles décident…" : "Dévoiler les décisions de l'IA"}
            </button>
          ) : null}
          {shown.revealed ? (
            <p className="profiles-faint">
              {shown.aiAnswered} décision(s) de modèles simulés · {costText(shown.aiCostUsd)}
            </p>
          ) : null}
          <ol className="profiles-list">
            {shown.situations.map((s) => (
              <SituationCard
                key={`${shown.trialId}-${s.number}`}
                trial={shown}
                situation={s}
                rules={rules}
                profileId={profileId}
                onTrial={setTrial}
                onProfile={onProfile}
              />
            ))}
          </ol>
        </>
      ) : null}
    </section>
  );
}

function SituationCard({
  trial,
  situation,
  rules,
  profileId,
  onTrial,
  onProfile,
}: {
  trial: Trial;
  situation: Situation;
  rules: Rule[];
  profileId: string;
  onTrial: (t: Trial) => void;
  onProfile: (d: ProfileDetail) => void;
}) {
  const t = situation.trader;
  const [entry, setEntry] = useState(t?.entry ?? "none");
  const [stop, setStop] = useState(t?.stopPrice?.toString() ?? "");
  const [target, setTarget] = useState(t?.targetPrice?.toString() ?? "");
  const [exitLong, setExitLong] = useState(t?.exitLong ?? false);
  const [exitShort, setExitShort] = useState(t?.exitShort ?? false);
  const [cited, setCited] = useState<string[]>(t?.rulesCited ?? []);
  const [justification, setJustification] = useState(t?.justification ?? "");
  const [explanation, setExplanation] = useState(situation.revealed?.explanation ?? "");
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [snapshot, setSnapshot] = useState<MarketSnapshot | null>(null);
  const n = situation.number;
  const revealed = situation.revealed;

  const run = async <T,>(work: () => Promise<T>, then: (value: T) => void) => {
    setBusy(true);
    setProblem(null);
    try {
      then(await work());
    } catch (e) {
      setProblem(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const answer = () => {
    const decision = decisionFrom({
      entry,
      stop,
      target,
      exitLong,
      exitShort,
      rulesCited: cited,
      justification,
    });
    if (typeof decision === "string") {
      setProblem(decision);
      return;
    }
    void run(() => answerSituation(apiClient, profileId, trial.trialId, n, decision), onTrial);
  };

  return (
    <li className="profiles-item profiles-situation">
      <h4>
        Situation {n} · {situation.market} · {situation.atLabel} · prix {priceText(situation.price)}
        {revealed
          ? ` · ${revealed.kind === "move" ? "un mouvement marqué" : "un tirage au hasard"}`
          : ""}
      </h4>
      <button
        type="button"
        className="kit-link-button"
        onClick={() =>
          snapshot
            ? setSnapshot(null)
            : void run(
                () => readSituationSnapshot(apiClient, profileId, trial.trialId, n),
                setSnapshot,
              )
        }
      >
        {snapshot ? "Masquer le relevé" : "Voir le relevé"}
      </button>
      {snapshot ? <SnapshotChart snapshot={snapshot} /> : null}
      <fieldset className="profiles-row" disabled={trial.revealed || busy}>
        <legend>Ta décision{t ? " (enregistrée)" : ""}</legend>
        <label className="profiles-field profiles-field--inline">
          <span>Entrée</span>
          <select
            aria-label={`Ta décision, situation ${n}`}
            value={entry}
            onChange={(e) => setEntry(e.target.value as typeof entry)}
          >
            <option value="none">Rien</option>
            <option value="long">Achat</option>
            <option value="short">Vente</option>
          </select>
        </label>
        <label className="profiles-field profiles-field--inline">
          <span>Stop</span>
          <input
            aria-label={`Stop, situation ${n}`}
            inputMode="decimal"
            value={stop}
            onChange={(e) => setStop(e.target.value)}
          />
        </label>
        <label className="profiles-field profiles-field--inline">
          <span>Objectif</span>
          <input inputMode="decimal" value={target} onChange={(e) => setTarget(e.target.value)} />
        </label>
        <label className="profiles-check">
          <input
            type="checkbox"
            checked={exitLong}
            onChange={(e) => setExitLong(e.target.checked)}
          />{" "}
          Sortir d'un achat
        </label>
        <label className="profiles-check">
          <input
            type="checkbox"
            checked={exitShort}
            onChange={(e) => setExitShort(e.target.checked)}
          />{" "}
          Sortir d'une vente
        </label>
        {rules.map((r) => (
          <label key={r.id} className="profiles-check" title={r.text}>
            <input
              type="checkbox"
              checked={cited.includes(r.id)}
              onChange={(e) =>
                setCited(e.target.checked ? [...cited, r.id] : cited.filter((x) => x !== r.id))
              }
            />{" "}
            {r.id}
          </label>
        ))}
        <label className="profiles-field">
          <span>Pourquoi</span>
          <input
            value={justification}
            maxLength={2000}
            onChange={(e) => setJustification(e.target.value)}
          />
        </label>
        <button type="button" className="kit-button" onClick={answer}>
          {t ? "Changer ma réponse" : "Répondre"}
        </button>
      </fieldset>
      {problem ? <Notice tone="error">{problem}</Notice> : null}
      {revealed ? (
        <div className="profiles-verdict">
          <ul>
            {revealed.ai.map((a) => (
              <li key={a.model}>
                <strong>{a.model}</strong> (simulation) : {entryLabel[a.effectiveEntry]}
                {a.decision.stopPrice !== null ? ` · stop ${a.decision.stopPrice}` : ""}
                {a.decision.targetPrice !== null ? ` · objectif ${a.decision.targetPrice}` : ""}
                {a.refusals.length ? ` · refusé : ${a.refusals.join(" ")}` : ""}
                <p className="profiles-faint">{a.decision.justification}</p>
              </li>
            ))}
          </ul>
          {revealed.result ? (
            <p>
              Majorité :{" "}
              {revealed.result.majority ? entryLabel[revealed.result.majority] : "aucune"} ·{" "}
              {revealed.result.agrees ? "d'accord avec toi" : "pas d'accord avec toi"} ·{" "}
              {revealed.result.consistent ? "modèles constants" : "modèles partagés"}
            </p>
          ) : null}
          {revealed.result && !revealed.result.agrees ? (
            <label className="profiles-field">
              <span>Explique le désaccord</span>
              <textarea
                rows={2}
                maxLength={2000}
                value={explanation}
                onChange={(e) => setExplanation(e.target.value)}
              />
              <button
                type="button"
                className="kit-button"
                disabled={busy}
                onClick={() =>
                  void run(
                    () => explainSituation(apiClient, profileId, trial.trialId, n, explanation),
                    onTrial,
                  )
                }
              >
                Enregistrer l'explication
              </button>
            </label>
          ) : null}
          <button
            type="button"
            className="kit-button"
            disabled={busy || revealed.exampleAdded}
            onClick={() =>
              void run(
                () => makeExample(apiClient, profileId, trial.trialId, n),
                (out) => {
                  onTrial(out.trial);
                  onProfile(out.profile);
                },
              )
            }
          >
            {revealed.exampleAdded ? "Ajoutée aux exemples" : "En faire un exemple"}
          </button>
        </div>
      ) : null}
    </li>
  );
}
