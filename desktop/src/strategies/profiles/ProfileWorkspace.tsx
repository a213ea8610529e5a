import { useEffect, useMemo, useRef, useState } from "react";
import { isApiError } from "../../foundation/apiError";
import { errorText } from "../../foundation/errorText";
import { isPlainObject } from "../../foundation/readers";
import { apiClient } from "../../foundation/service";
import { Notice } from "../../kit/Notice";
import { AiBacktestView } from "./AiBacktestView";
import { ProfileForm } from "./ProfileForm";
import type { ProfileTab } from "./ProfilesView";
import {
  lockProfile,
  newProfileVersion,
  readProfileVersion,
  runAiStep,
  saveProfile,
  validateProfile,
} from "./profileCalls";
import {
  aiRefusal,
  DebouncedValidation,
  lockNote,
  procedureSteps,
  sameContent,
  withoutPrefix,
} from "./profileDraft";
import { costText } from "./profileLabels";
import {
  type AiResult,
  type AiTask,
  type Check,
  type Issue,
  type ProfileContent,
  type ProfileDetail,
  readChecks,
  type ValidationResult,
} from "./profileRecords";
import { SnapshotView } from "./SnapshotView";
import { TrialView } from "./TrialView";

type Props = {
  profileId: string;
  version: number;
  tab: ProfileTab;
  active: boolean;
  onDirty: (dirty: boolean) => void;
  onPickVersion: (version: number) => void;
  onChanged: () => void;
};

const taskLabel: Record<AiTask, string> = {
  questions: "Demander ses questions à l'IA",
  rules: "Demander la reformulation",
  triggers: "Demander les déclencheurs",
};

/** One version of a profile: its editor and its three other views. */
export function ProfileWorkspace({
  profileId,
  version,
  tab,
  active,
  onDirty,
  onPickVersion,
  onChanged,
}: Props) {
  const [detail, setDetail] = useState<ProfileDetail | null>(null);
  const [loadError, setLoadError] = useState<unknown>(null);
  const [draft, setDraft] = useState<ProfileContent | null>(null);
  const [note, setNote] = useState("");
  const [validation, setValidation] = useState<ValidationResult | null>(null);
  const [saveIssues, setSaveIssues] = useState<Issue[]>([]);
  const [saving, setSaving] = useState(false);
  const [savedAt, setSavedAt] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const [aiTask, setAiTask] = useState<AiTask | null>(null);
  const [aiResult, setAiResult] = useState<AiResult | null>(null);
  const [aiNotice, setAiNotice] = useState<string | null>(null);
  const [confirmLock, setConfirmLock] = useState(false);
  const [locking, setLocking] = useState(false);
  const [lockFailures, setLockFailures] = useState<Check[] | null>(null);
  const [creatingVersion, setCreatingVersion] = useState(false);
  const savingRef = useRef(false);

  const take = (d: ProfileDetail) => {
    setDetail(d);
    setDraft(d.profile.content);
    setNote(d.profile.changeNote);
  };

  useEffect(() => {
    const controller = new AbortController();
    readProfileVersion(apiClient, profileId, version, controller.signal).then(
      (d) => {
        setDetail(d);
        setDraft(d.profile.content);
        setNote(d.profile.changeNote);
      },
      (e: unknown) => {
        if (!controller.signal.aborted) setLoadError(e);
      },
    );
    return () => controller.abort();
  }, [profileId, version]);

  const validator = useMemo(
    () =>
      new DebouncedValidation(
        (content: ProfileContent, signal: AbortSignal) =>
          validateProfile(apiClient, content, signal),
        setValidation,
        () => setValidation(null),
      ),
    [],
  );
  useEffect(() => () => validator.dispose(), [validator]);
  useEffect(() => {
    if (draft) validator.request(draft);
  }, [draft, validator]);

  const locked = detail?.profile.status === "locked";
  const unsaved =
    detail !== null &&
    draft !== null &&
    (!sameContent(draft, detail.profile.content) || note !== detail.profile.changeNote);
  useEffect(() => onDirty(unsaved && !locked), [unsaved, locked, onDirty]);

  const save = async (): Promise<ProfileDetail | null> => {
    if (!detail || !draft || savingRef.current) return null;
    savingRef.current = true;
    setSaving(true);
    setError(null);
    setSavedAt(false);
    try {
      const saved = await saveProfile(apiClient, profileId, version, draft, note);
      setDetail(saved);
      setSaveIssues([]);
      setSavedAt(true);
      onChanged();
      return saved;
    } catch (e) {
      if (
        isApiError(e) &&
        e.status === 422 &&
        isPlainObject(e.body) &&
        Array.isArray(e.body.issues)
      ) {
        setSaveIssues(
          e.body.issues
            .filter(isPlainObject)
            .map((i) => ({ path: String(i.path), message: String(i.message) })),
        );
      }
      setError(e);
      return null;
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };
  const saveRef = useRef(save);
  saveRef.current = save;

  // Ctrl+S (Cmd+S) saves while the editor is shown.
  useEffect(() => {
    if (!active || tab !== "profil") return;
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s") {
        event.preventDefault();
        void saveRef.current();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, tab]);

  if (loadError !== null) return <Notice tone="error">{errorText(loadError)}</Notice>;
  if (!detail || !draft) return <p role="status">Chargement du profil…</p>;

  const issues = withoutPrefix(validation?.issues.length ? validation.issues : saveIssues);
  const checks = validation?.readiness ?? detail.readiness;
  const latest = Math.max(...detail.versions.map((v) => v.version));

  const ask = async (task: AiTask) => {
    const refusal = aiRefusal(task, {
      locked,
      hasIssues: (validation?.issues.length ?? 0) > 0,
      saving: savingRef.current,
      content: draft,
    });
    setAiResult(null);
    if (refusal) {
      setAiNotice(refusal);
      return;
    }
    setAiNotice(null);
    setAiTask(task);
    setError(null);
    try {
      // The AI reads the saved profile: what is unsaved is saved first.
      if (unsaved && (await saveRef.current()) === null) return;
      const { detail: next, ai } = await runAiStep(apiClient, profileId, version, task);
      take(next);
      setAiResult(ai);
      onChanged();
    } catch (e) {
      setError(e);
    } finally {
      setAiTask(null);
    }
  };

  const lock = async () => {
    setLocking(true);
    setError(null);
    setLockFailures(null);
    try {
      take(await lockProfile(apiClient, profileId, version));
      setConfirmLock(false);
      onChanged();
    } catch (e) {
      if (
        isApiError(e) &&
        e.status === 409 &&
        isPlainObject(e.body) &&
        Array.isArray(e.body.readiness)
      ) {
        setLockFailures(readChecks(e.body.readiness));
      }
      setError(e);
    } finally {
      setLocking(false);
    }
  };

  const nextVersion = async () => {
    setCreatingVersion(true);
    try {
      const made = await newProfileVersion(apiClient, profileId);
      onChanged();
      onPickVersion(made.profile.version);
    } catch (e) {
      setError(e);
    } finally {
      setCreatingVersion(false);
    }
  };

  const lockText = lockNote({ unsaved, checks, running: saving || aiTask !== null });
  const steps = procedureSteps({
    content: draft,
    locked,
    fingerprint: validation?.fingerprint ?? detail.fingerprint,
    passed: detail.passedFingerprints,
    backtested: detail.backtestedFingerprints,
    running: aiTask,
  });

  return (
    <div className="profiles-workspace">
      <nav className="profiles-versions" aria-label="Versions">
        {detail.versions.map((v) => (
          <button
            key={v.version}
            type="button"
            className={`profiles-version${v.version === version ? " profiles-version--current" : ""}`}
            title={v.changeNote || undefined}
            aria-pressed={v.version === version}
            onClick={() => onPickVersion(v.version)}
          >
            v{v.version}
            <span className={`profiles-dot profiles-dot--${v.status}`} aria-hidden="true" />
            <span className="visually-hidden">
              {v.status === "locked" ? "verrouillée" : "brouillon"}
            </span>
          </button>
        ))}
        {locked && version === latest ? (
          <button
            type="button"
            className="kit-button"
            disabled={creatingVersion}
            onClick={() => void nextVersion()}
          >
            {creatingVersion ? "Création…" : `Créer la version ${latest + 1}`}
          </button>
        ) : null}
        {version < latest ? (
          <button type="button" className="kit-link-button" onClick={() => onPickVersion(latest)}>
            Voir la dernière version (v{latest})
          </button>
        ) : null}
        <span className="profiles-usage" title="Appels à l'IA simulée pour ce profil">
          {detail.aiUsage.calls} appel(s) à l'IA · {costText(detail.aiUsage.costUsd)}
        </span>
      </nav>
      {error !== null ? <Notice tone="error">{errorText(error)}</Notice> : null}

      <div hidden={tab !== "profil"}>
        <div className="profiles-savebar">
          <label className="profiles-field">
            <span>Ce qui change dans cette version</span>
            <input
              type="text"
              maxLength={500}
              value={note}
              disabled={locked}
              placeholder={version === 1 ? "Première version" : "Par exemple : stop plus large"}
              onChange={(event) => setNote(event.target.value)}
            />
          </label>
          <button
            type="button"
            className="kit-button kit-button--primary"
            disabled={locked || !unsaved || saving}
            onClick={() => void save()}
          >
            {saving ? "Enregistrement…" : savedAt && !unsaved ? "Enregistré" : "Enregistrer"}
          </button>
          <span role="status" className="visually-hidden">
            {savedAt && !unsaved ? "Profil enregistré." : ""}
          </span>
        </div>
        {locked ? (
          <Notice tone="info">
            Version verrouillée : crée une nouvelle version pour la modifier.
          </Notice>
        ) : null}

        <section className="profiles-section" aria-labelledby="profiles-procedure">
          <h3 id="profiles-procedure">La procédure d'alignement</h3>
          <ol className="profiles-steps">
            {steps.map((step) => (
              <li
                key={step.title}
                className={`profiles-step profiles-step--${step.state.replace(" ", "-")}`}
              >
                <strong>{step.title}</strong>{" "}
                <span className="profiles-step__state">{step.state}</span>
                <p>{step.text}</p>
                {"task" in step && step.task ? (
                  <button
                    type="button"
                    className="kit-button"
                    disabled={aiTask !== null}
                    onClick={() => void ask(step.task)}
                  >
                    {aiTask === step.task ? "L'IA travaille…" : taskLabel[step.task]}
                  </button>
                ) : null}
              </li>
            ))}
          </ol>
          {aiNotice ? <Notice tone="warn">{aiNotice}</Notice> : null}
          {aiResult ? <AiResultPanel result={aiResult} /> : null}
        </section>

        <ProfileForm
          content={draft}
          issues={issues}
          readOnly={locked}
          triggerTexts={validation?.triggerTexts ?? {}}
          onChange={setDraft}
        />

        {validation?.aiView ? (
          <details className="profiles-section">
            <summary>
              Ce que l'IA lira ({validation.aiView.validatedRules} règle(s) validée(s),{" "}
              {validation.aiView.excludedRules} écartée(s))
            </summary>
            <pre className="profiles-text">{validation.aiView.text}</pre>
          </details>
        ) : null}

        <section className="profiles-section" aria-labelledby="profiles-lock">
          <h3 id="profiles-lock">Le verrou</h3>
          <ul className="profiles-checks">
            {(lockFailures ?? checks).map((c) => (
              <li key={c.id} className={c.ok ? "profiles-check--ok" : "profiles-check--missing"}>
                {c.ok ? "✓" : "○"} {c.label}
              </li>
            ))}
          </ul>
          {locked ? null : (
            <>
              <p>{lockText.text}</p>
              {confirmLock ? (
                <>
                  <p>
                    Une fois verrouillée, cette version ne changera plus. Pour la modifier, il
                    faudra en créer une nouvelle.
                  </p>
                  <button
                    type="button"
                    className="kit-button kit-button--primary"
                    disabled={locking || !lockText.ready}
                    onClick={() => void lock()}
                  >
                    {locking ? "Verrouillage…" : "Confirmer le verrou"}
                  </button>
                </>
              ) : (
                <button
                  type="button"
                  className="kit-button"
                  disabled={!lockText.ready}
                  onClick={() => setConfirmLock(true)}
                >
                  Verrouiller la version
                </button>
              )}
            </>
          )}
        </section>
      </div>

      {tab === "releve" ? <SnapshotView content={draft} /> : null}
      {tab === "epreuve" ? (
        <TrialView
          profileId={profileId}
          version={version}
          active={active}
          rules={draft.guide.rules}
          onProfile={(d) => {
            take(d);
            onChanged();
          }}
          onRevealed={() => {
            void readProfileVersion(apiClient, profileId, version).then(setDetail, setError);
          }}
        />
      ) : null}
      {tab === "backtest" ? (
        <AiBacktestView
          profileId={profileId}
          version={version}
          active={active}
          hasTriggers={draft.guide.triggers.some((t) => t.status === "validated")}
          onDone={() => {
            void readProfileVersion(apiClient, profileId, version).then((d) => {
              setDetail(d);
              if (draft) validator.request(draft);
            });
          }}
        />
      ) : null}
    </div>
  );
}

function AiResultPanel({ result }: { result: AiResult }) {
  const added =
    result.task === "questions"
      ? `${result.addedQuestions} question(s) ajoutée(s) sur ${result.returnedQuestions}`
      : result.task === "rules"
        ? `${result.addedRules} règle(s) ajoutée(s) sur ${result.returnedRules}`
        : `${result.addedTriggers} déclencheur(s) ajouté(s) sur ${result.returnedTriggers}`;
  return (
    <div className="profiles-ai-result" aria-live="polite">
      <p>
        {added} · {result.model} (simulation) · {result.usage.inputTokens} tokens en entrée,{" "}
        {result.usage.outputTokens} en sortie · {costText(result.costUsd)}
      </p>
      {result.untranslatable.length > 0 ? (
        <ul>
          {result.untranslatable.map((u) => (
            <li key={u}>{u}</li>
          ))}
        </ul>
      ) : null}
      <details>
        <summary>Ce qui a été envoyé</summary>
        <pre className="profiles-text">{result.sent.instructions}</pre>
        <pre className="profiles-text">{result.sent.profile}</pre>
      </details>
    </div>
  );
}
