import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { Notice } from "../../kit/Notice";
import { usePoll } from "../../kit/poller";
import { SegmentedControl } from "../../kit/SegmentedControl";
import { ProfileWorkspace } from "./ProfileWorkspace";
import { createProfile, listProfiles, listProfileTemplates } from "./profileCalls";
import "./profiles.css";

export const LEAVE_TEXT = "Des modifications ne sont pas enregistrées. Les abandonner ?";

export type ProfileTab = "profil" | "releve" | "epreuve" | "backtest";
const tabs: readonly { value: ProfileTab; label: string }[] = [
  { value: "profil", label: "Profil" },
  { value: "releve", label: "Relevé en direct" },
  { value: "epreuve", label: "Épreuve" },
  { value: "backtest", label: "Backtest" },
];

type Props = { active: boolean; onBack: () => void };

/** The old profiles: pick one and a version, then its editor, snapshot, trials and AI backtests. */
export function ProfilesView({ active, onBack }: Props) {
  const list = usePoll("old-profiles", {
    read: (signal) => listProfiles(apiClient, signal),
    next: () => null,
    enabled: active,
  });
  const templates = usePoll("old-profile-templates", {
    read: (signal) => listProfileTemplates(apiClient, signal),
    next: () => null,
    enabled: active,
    retry: false,
  });
  const [picked, setPicked] = useState<{ id: string; version: number | null } | null>(null);
  const [tab, setTab] = useState<ProfileTab>("profil");
  const [creating, setCreating] = useState(false);
  const [createError, setCreateError] = useState<unknown>(null);
  const dirty = useRef(false);

  const profiles = list.value ?? [];
  const current = picked ?? (profiles[0] ? { id: profiles[0].id, version: null } : null);
  const summary = profiles.find((p) => p.id === current?.id);
  const version = current?.version ?? summary?.latestVersion ?? null;

  // Leaving with unsaved changes asks first, here and when the page itself goes away.
  const mayLeave = useCallback(() => !dirty.current || window.confirm(LEAVE_TEXT), []);
  useEffect(() => {
    const warn = (event: BeforeUnloadEvent) => {
      if (dirty.current) event.preventDefault();
    };
    window.addEventListener("beforeunload", warn);
    return () => window.removeEventListener("beforeunload", warn);
  }, []);

  const pick = (id: string, v: number | null) => {
    if (id === current?.id && v === version) return;
    if (!mayLeave()) return;
    dirty.current = false;
    setPicked({ id, version: v });
  };

  const create = async (template: string) => {
    if (!mayLeave()) return;
    setCreating(true);
    setCreateError(null);
    try {
      const made = await createProfile(apiClient, template);
      dirty.current = false;
      await list.refresh();
      setPicked({ id: made.profile.profileId, version: made.profile.version });
      setTab("profil");
    } catch (error) {
      setCreateError(error);
    } finally {
      setCreating(false);
    }
  };

  return (
    <div className="profiles">
      <div className="profiles-head">
        <button
          type="button"
          className="kit-button kit-button--quiet"
          onClick={() => {
            if (mayLeave()) {
              dirty.current = false;
              onBack();
            }
          }}
        >
          ← Retour aux stratégies
        </button>
        <p className="strategies-eyebrow">Anciens profils · v0</p>
        <p className="profiles-intro">
          Les profils d'avant le format de règles, avec leur assistant et leurs backtests où l'IA
          décide (ancien modèle) : ils ne sont pas convertis en règles.
        </p>
        {templates.value ? (
          <p className="profiles-disclaimer">{templates.value.disclaimer}</p>
        ) : null}
      </div>
      {list.error !== null && list.value === undefined ? (
        <Notice tone="error">
          {errorText(list.error)}{" "}
          <button type="button" className="kit-link-button" onClick={list.refresh}>
            Réessayer
          </button>
        </Notice>
      ) : null}
      <div className="profiles-pickers">
        {profiles.length > 0 ? (
          <label className="profiles-field profiles-field--inline">
            <span>Profil</span>
            <select value={current?.id ?? ""} onChange={(event) => pick(event.target.value, null)}>
              {profiles.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name || "Sans nom"}
                </option>
              ))}
            </select>
          </label>
        ) : null}
        {templates.value?.templates.map((t) => (
          <button
            key={t.id}
            type="button"
            className="kit-button"
            title={t.description}
            disabled={creating}
            onClick={() => void create(t.id)}
          >
            {creating ? "Création…" : `Nouveau : ${t.name}`}
          </button>
        ))}
      </div>
      {createError !== null ? <Notice tone="error">{errorText(createError)}</Notice> : null}
      {list.value !== undefined && profiles.length === 0 ? (
        <p className="strategies-empty">
          Aucun ancien profil : tu peux en commencer un à partir d'un modèle.
        </p>
      ) : null}
      {current && version !== null ? (
        <>
          <SegmentedControl label="Vue du profil" options={tabs} value={tab} onChange={setTab} />
          <ProfileWorkspace
            key={`${current.id}/${version}`}
            profileId={current.id}
            version={version}
            tab={tab}
            active={active}
            onDirty={(value) => {
              dirty.current = value;
            }}
            onPickVersion={(v) => pick(current.id, v)}
            onChanged={() => void list.refresh()}
          />
        </>
      ) : null}
    </div>
  );
}
