import { useEffect, useMemo, useState } from "react";
import { ApiError } from "../foundation/apiError";
import { capitalise } from "../foundation/capitalise";
import { errorText } from "../foundation/errorText";
import { useMarketDirectory } from "../foundation/markets/useMarketDirectory";
import { platform } from "../foundation/platform";
import { apiClient } from "../foundation/service";
import { resolveMarket } from "./marketChoice";
import { ReportBody } from "./ReportReader";
import { readNextRuns, runTrial } from "./routineCalls";
import {
  type FormIssue,
  isAlertKind,
  issueField,
  previewSentence,
  type RoutineForm,
  settingsOf,
  triggerOf,
  zoneCity,
} from "./routineForm";
import { runDay } from "./routineFormats";
import type {
  RoutineReport,
  RoutineSettings,
  RoutinesCatalog,
  RoutineTrigger,
  TriggerKind,
} from "./routineRecords";

const KINDS: [TriggerKind, string][] = [
  ["schedule", "À heure fixe"],
  ["session", "Avant une session"],
  ["move", "Sur une variation"],
  ["level", "Sur un niveau clé"],
  ["funding", "Sur le funding"],
];
const DAY_LETTERS = ["L", "M", "M", "J", "V", "S", "D"];
const DAY_NAMES = ["lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"];
const FIELD_LABELS: Record<string, string> = {
  name: "Nom",
  template: "Modèle",
  trigger: "Quand",
  assets: "Marchés",
  blocks: "Contenu",
  channels: "Envoi",
  length: "Longueur",
};

function zones(current: string): string[] {
  const known =
    typeof Intl.supportedValuesOf === "function" ? Intl.supportedValuesOf("timeZone") : [];
  return [
    ...new Set([...known, Intl.DateTimeFormat().resolvedOptions().timeZone, "UTC", current]),
  ].sort();
}

export interface EditorProps {
  readonly catalog: RoutinesCatalog;
  readonly initial: RoutineForm;
  readonly editing: string | null;
  readonly templateLabel: string;
  readonly backLabel: string;
  readonly onBack: () => void;
  readonly onSave: (settings: RoutineSettings) => Promise<void>;
  readonly now: number;
}

/** The routine editor: four steps, the preview beside them, and a trial. */
export function RoutineEditor({
  catalog,
  initial,
  editing,
  templateLabel,
  backLabel,
  onBack,
  onSave,
  now,
}: EditorProps) {
  const [form, setForm] = useState(initial);
  const [issues, setIssues] = useState<FormIssue[]>([]);
  const [failure, setFailure] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [typed, setTyped] = useState("");
  const [marketError, setMarketError] = useState<string | null>(null);
  const [runs, setRuns] = useState<number[] | null>(null);
  const [trial, setTrial] = useState<{ started: number; report: RoutineReport | null } | null>(
    null,
  );
  const directory = useMarketDirectory();
  const set = (patch: Partial<RoutineForm>) => setForm((f) => ({ ...f, ...patch }));
  const changed = JSON.stringify(form) !== JSON.stringify(initial);

  useEffect(() => {
    if (!changed) return;
    const warn = (e: BeforeUnloadEvent) => e.preventDefault();
    window.addEventListener("beforeunload", warn);
    return () => window.removeEventListener("beforeunload", warn);
  }, [changed]);

  // The next runs, 400 ms after the trigger settles on something valid.
  const triggerKey = JSON.stringify(triggerOf(form));
  useEffect(() => {
    const t = JSON.parse(triggerKey) as RoutineTrigger | null;
    if (t === null || isAlertKind(t.kind)) {
      setRuns(null);
      return;
    }
    const controller = new AbortController();
    const timer = setTimeout(() => {
      readNextRuns(apiClient, t, 4, controller.signal).then(setRuns, () => setRuns(null));
    }, 400);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [triggerKey]);

  const markets = useMemo(
    () =>
      directory
        ? [...directory.entries.values()]
            .map((e) => ({ coin: e.coin, name: e.name }))
            .sort((a, b) => a.coin.localeCompare(b.coin))
        : null,
    [directory],
  );

  const addMarket = (text: string) => {
    const choice = resolveMarket(text, markets, form.assets);
    if (!choice.ok) setMarketError(choice.message);
    else {
      set({ assets: [...form.assets, choice.code] });
      setTyped("");
      setMarketError(null);
    }
  };

  const serviceIssues = (error: unknown): boolean => {
    if (error instanceof ApiError && error.status === 422) {
      const body = error.body as { issues?: { path: string; message: string }[] } | null;
      setIssues(
        (body?.issues ?? []).map((i) => ({ path: issueField(i.path, form), message: i.message })),
      );
      return true;
    }
    return false;
  };

  const sent = () => {
    const result = settingsOf(form);
    if ("issues" in result) {
      setIssues(result.issues);
      return null;
    }
    setIssues([]);
    setFailure(null);
    return result.settings;
  };

  const save = async () => {
    const settings = sent();
    if (!settings) return;
    setSaving(true);
    try {
      await onSave(settings);
    } catch (error) {
      if (!serviceIssues(error)) setFailure(errorText(error));
    } finally {
      setSaving(false);
    }
  };

  const tryIt = async () => {
    const settings = sent();
    if (!settings) return;
    setTrial({ started: Date.now(), report: null });
    try {
      const report = await runTrial(apiClient, settings);
      setTrial({ started: 0, report });
    } catch (error) {
      setTrial(null);
      if (!serviceIssues(error)) setFailure(errorText(error));
    }
  };

  const fieldIssue = (path: string) =>
    issues
      .filter((i) => i.path === path)
      .map((i) => (
        <p key={i.message} className="routines-issue" role="alert">
          {i.message}
        </p>
      ));
  const knownFields = new Set([
    "name",
    "trigger.time",
    "trigger.days",
    "trigger.minutesBefore",
    "trigger.thresholdPct",
    "trigger.price",
    "trigger.cooldownMinutes",
    "assets",
    "blocks",
  ]);
  const others = issues.filter((i) => !knownFields.has(i.path));
  const back = () => {
    if (!changed || window.confirm("Abandonner les modifications de cette routine ?")) onBack();
  };

  return (
    <div className="routines-editor">
      <button type="button" className="routines-back" onClick={back}>
        {" "}
        {backLabel}
      </button>
      <p className="routines-eyebrow">
        {editing ? "Modifier la routine" : "Nouvelle routine"} · {templateLabel}
      </p>
      <label>
        <span className="visually-hidden">Nom</span>
        <input
          value={form.name}
          maxLength={80}
          placeholder="Le nom de ta routine"
          aria-label="Le nom de ta routine"
          onChange={(e) => set({ name: e.target.value })}
        />
      </label>
      {fieldIssue("name")}
      <p>{previewSentence(form)}</p>
      <div className="routines-editor-columns">
        <div>
          <fieldset>
            <legend>1. Quand</legend>
            <p className="routines-hint">
              Quand l'agent prépare le rapport : à une heure, avant une session, ou quand un marché
              franchit un seuil.
            </p>
            <fieldset aria-label="Déclencheur">
              {KINDS.map(([kind, label]) => (
                <button
                  key={kind}
                  type="button"
                  aria-pressed={form.kind === kind}
                  onClick={() => set({ kind })}
                >
                  {label}
                </button>
              ))}
            </fieldset>
            {form.kind === "schedule" && (
              <label>
                Heure{" "}
                <input
                  type="time"
                  value={form.time}
                  onChange={(e) => set({ time: e.target.value })}
                />
              </label>
            )}
            {fieldIssue("trigger.time")}
            {form.kind === "session" && (
              <>
                <label>
                  Minutes avant l'ouverture{" "}
                  <input
                    inputMode="numeric"
                    value={form.minutesBefore}
                    onChange={(e) => set({ minutesBefore: e.target.value })}
                  />
                </label>
                {fieldIssue("trigger.minutesBefore")}
                <label>
                  Session{" "}
                  <select
                    value={form.session}
                    onChange={(e) => set({ session: e.target.value as RoutineForm["session"] })}
                  >
                    {catalog.sessions.map((s) => (
                      <option key={s.id} value={s.id}>
                        {s.label} · {s.exchange}, {s.opens} heure locale
                      </option>
                    ))}
                  </select>
                </label>
                <p className="routines-hint">Les changements d'heure suivent ceux de la bourse.</p>
              </>
            )}
            {(form.kind === "schedule" || form.kind === "session") && (
              <fieldset aria-label="Jours">
                {DAY_LETTERS.map((letter, day) => (
                  <button
                    key={DAY_NAMES[day]}
                    type="button"
                    aria-pressed={form.days.includes(day)}
                    aria-label={DAY_NAMES[day]}
                    onClick={() =>
                      set({
                        days: form.days.includes(day)
                          ? form.days.filter((d) => d !== day)
                          : [...form.days, day],
                      })
                    }
                  >
                    {letter}
                  </button>
                ))}
                <button type="button" onClick={() => set({ days: [0, 1, 2, 3, 4] })}>
                  Jours ouvrés
                </button>
                <button type="button" onClick={() => set({ days: [0, 1, 2, 3, 4, 5, 6] })}>
                  Tous les jours
                </button>
                {form.kind === "session" && (
                  <p className="routines-hint">Les jours de la bourse de la session.</p>
                )}
              </fieldset>
            )}
            {fieldIssue("trigger.days")}
            {form.kind === "move" && (
              <>
                <label>
                  Seuil de variation ±{" "}
                  <input
                    inputMode="decimal"
                    value={form.moveThreshold}
                    onChange={(e) => set({ moveThreshold: e.target.value })}
                  />{" "}
                  %
                </label>
                <p className="routines-hint">À la hausse comme à la baisse.</p>
                <label>
                  Sur une durée de{" "}
                  <select
                    value={form.windowMinutes}
                    onChange={(e) => set({ windowMinutes: Number(e.target.value) })}
                  >
                    {(catalog.moveWindows.length ? catalog.moveWindows : [15, 60, 240, 1440]).map(
                      (w) => (
                        <option key={w} value={w}>
                          {w === 15 ? "15 min" : w === 60 ? "1 h" : w === 240 ? "4 h" : "24 h"}
                        </option>
                      ),
                    )}
                  </select>
                </label>
              </>
            )}
            {form.kind === "funding" && (
              <label>
                Funding au-delà de ±{" "}
                <input
                  inputMode="decimal"
                  value={form.fundingThreshold}
                  onChange={(e) => set({ fundingThreshold: e.target.value })}
                />{" "}
                % par heure
              </label>
            )}
            {(form.kind === "move" || form.kind === "funding") &&
              fieldIssue("trigger.thresholdPct")}
            {form.kind === "level" && (
              <>
                <label>
                  Quand le prix franchit{" "}
                  <select
                    value={form.level}
                    onChange={(e) => set({ level: e.target.value as RoutineForm["level"] })}
                  >
                    <option value="day">le plus haut ou le plus bas de la veille</option>
                    <option value="week">
                      le plus haut ou le plus bas de la semaine précédente
                    </option>
                    <option value="week_open">l'ouverture de la semaine</option>
                    <option value="price">un prix choisi</option>
                  </select>
                </label>
                <p className="routines-hint">
                  Dans un sens ou dans l'autre ; les niveaux de la veille et de la semaine changent
                  à 00:00 UTC.
                </p>
                {form.level === "price" && (
                  <label>
                    Prix{" "}
                    <input
                      inputMode="decimal"
                      placeholder="81 840"
                      value={form.levelPrice}
                      onChange={(e) => set({ levelPrice: e.target.value })}
                    />{" "}
                    <span className="routines-hint">Pour un seul marché.</span>
                  </label>
                )}
                {fieldIssue("trigger.price")}
              </>
            )}
            {isAlertKind(form.kind) && (
              <>
                <label>
                  Pause avant une nouvelle alerte{" "}
                  <input
                    inputMode="numeric"
                    value={form.cooldown}
                    onChange={(e) => set({ cooldown: e.target.value })}
                  />{" "}
                  min
                </label>
                {fieldIssue("trigger.cooldownMinutes")}
                <p className="routines-hint">
                  Une alerte part une fois au franchissement, puis attend sa pause ; pendant la
                  pause, aucun marché ne part, et celui qui est encore au-delà du seuil à la fin de
                  la pause part alors.
                </p>
              </>
            )}
            <label>
              Fuseau horaire{" "}
              <select value={form.timeZone} onChange={(e) => set({ timeZone: e.target.value })}>
                {zones(form.timeZone).map((z) => (
                  <option key={z} value={z}>
                    {z.replace(/_/g, " ").replace(/\//g, " / ")}
                  </option>
                ))}
              </select>
            </label>
            {runs && runs.length > 0 && (
              <section aria-label="Les prochaines fois">
                <p>Les prochaines fois</p>
                <ul>
                  {runs.map((r) => (
                    <li key={r}>
                      {runDay(r, now, form.timeZone)} · {zoneCity(form.timeZone)}
                    </li>
                  ))}
                </ul>
              </section>
            )}
          </fieldset>
          <fieldset>
            <legend>2. Marchés</legend>
            <p className="routines-hint">
              Les marchés perpétuels d'Hyperliquid, 10 au plus. {form.assets.length} sur 10.
            </p>
            <ul className="routines-chips">
              {form.assets.map((a) => (
                <li key={a}>
                  {a}{" "}
                  <button
                    type="button"
                    aria-label={`Retirer ${a}`}
                    onClick={() => set({ assets: form.assets.filter((x) => x !== a) })}
                  >
                    ×
                  </button>
                </li>
              ))}
            </ul>
            <form
              onSubmit={(e) => {
                e.preventDefault();
                addMarket(typed);
              }}
            >
              <input
                aria-label="Ajouter un marché"
                placeholder={form.assets.length >= 10 ? "10 marchés au plus" : "BTC, Tesla, or…"}
                value={typed}
                list="routines-markets"
                onChange={(e) => setTyped(e.target.value)}
              />
              <datalist id="routines-markets">
                {markets?.map((m) => (
                  <option key={m.coin} value={m.coin}>
                    {m.name}
                  </option>
                ))}
              </datalist>
              <button type="submit">Ajouter</button>
            </form>
            {markets === null && (
              <p className="routines-hint">
                La liste des marchés n'a pas pu être lue : écris le nom tel qu'Hyperliquid l'écrit
                (BTC, ETH, kPEPE…).
              </p>
            )}
            {marketError && (
              <p className="routines-issue" role="alert">
                {marketError}
              </p>
            )}
            {["BTC", "ETH", "SOL", "xyz:GOLD", "xyz:SP500"]
              .filter(
                (c) => !form.assets.includes(c) && (!markets || markets.some((m) => m.coin === c)),
              )
              .map((c) => (
                <button key={c} type="button" onClick={() => addMarket(c)}>
                  + {c}
                </button>
              ))}
            {fieldIssue("assets")}
          </fieldset>
          <fieldset>
            <legend>3. Contenu</legend>
            <p className="routines-hint">
              Les chiffres sont calculés par le code ; l'IA ne fait qu'écrire le résumé autour.
            </p>
            {catalog.blocks.map((b) => {
              const ticked = form.blocks.includes(b.id);
              return (
                <label key={b.id} title={[b.description, b.note].filter(Boolean).join(" — ")}>
                  <input
                    type="checkbox"
                    checked={ticked}
                    disabled={!b.available && !ticked}
                    onChange={() =>
                      set({
                        blocks: ticked
                          ? form.blocks.filter((x) => x !== b.id)
                          : [...form.blocks, b.id],
                      })
                    }
                  />
                  {b.label}
                  {!b.available && " · à venir"}
                </label>
              );
            })}
            {fieldIssue("blocks")}
            <fieldset aria-label="Longueur">
              <button
                type="button"
                aria-pressed={form.length === "short"}
                title="Une ligne par bloc et un résumé de deux lignes au plus ; le détail reste à un clic."
                onClick={() => set({ length: "short" })}
              >
                Court
              </button>
              <button
                type="button"
                aria-pressed={form.length === "detailed"}
                title="Le rapport bloc par bloc."
                onClick={() => set({ length: "detailed" })}
              >
                Détaillé
              </button>
            </fieldset>
            <p className="routines-hint">
              {form.length === "short"
                ? "Une ligne par bloc, deux lignes de résumé au plus ; le détail à un clic."
                : "Tous les chiffres, et jusqu'à cinq lignes de résumé."}
            </p>
          </fieldset>
          <fieldset>
            <legend>4. Envoi</legend>
            <p className="routines-hint">Où le rapport t'arrive, et sa longueur.</p>
            <label>
              <input type="checkbox" checked disabled /> Dans l'app{" "}
              <span className="routines-hint">
                Toujours : chaque rapport reste dans l'historique de cet onglet.
              </span>
            </label>
            <label
              title={`Un rapport prêt s'annonce tant que Tavro est ouvert ${platform.wording.openHere}.`}
            >
              <input
                type="checkbox"
                checked={form.notify}
                onChange={() => set({ notify: !form.notify })}
              />{" "}
              {capitalise(platform.wording.notification)}
            </label>
            {catalog.channels
              .filter((c) => c.id !== "app")
              .map((c) => (
                <label key={c.id} title={c.note ?? "À venir."}>
                  <input
                    type="checkbox"
                    disabled={!c.available}
                    checked={form.channels.includes(c.id)}
                    onChange={() =>
                      set({
                        channels: form.channels.includes(c.id)
                          ? form.channels.filter((x) => x !== c.id)
                          : [...form.channels, c.id],
                      })
                    }
                  />
                  {c.label}
                  {!c.available && " · à venir"}
                </label>
              ))}
          </fieldset>
          <div className="routines-editor-foot">
            {others.map((i) => (
              <p key={i.path + i.message} className="routines-issue" role="alert">
                {FIELD_LABELS[i.path.split(/[.:]/)[0] ?? ""] ?? "Routine"}
                {i.path.includes(":") ? `, ${i.path.split(":")[1]}` : ""} : {i.message}
              </p>
            ))}
            {issues.length > 0 && (
              <p role="alert">
                La routine n'est pas enregistrée :{" "}
                {issues.length === 1 ? "un point à corriger" : `${issues.length} points à corriger`}
                {others.length === 0 ? " ci-dessus." : "."}
              </p>
            )}
            {failure && <p role="alert">{failure}</p>}
            <button type="button" className="primary" disabled={saving} onClick={() => void save()}>
              {saving ? "Enregistrement…" : editing ? "Enregistrer" : "Créer la routine"}
            </button>
            <button type="button" onClick={back}>
              Annuler
            </button>
            <p className="routines-hint">
              Les routines informent, elles ne tradent jamais : aucune ne passe d'ordre.
            </p>
          </div>
        </div>
        <aside aria-label="Aperçu du rapport">
          <h3>Aperçu du rapport</h3>
          <p>{form.name.trim() || "Sans nom"}</p>
          <p>{previewSentence(form)}</p>
          <p>{form.assets.join(" · ")}</p>
          <button
            type="button"
            disabled={trial !== null && trial.report === null}
            onClick={() => void tryIt()}
          >
            {trial !== null && trial.report === null ? "Essai en cours…" : "Essayer maintenant"}
          </button>
          <p className="routines-hint">
            Un vrai rapport de ces réglages, sans enregistrer la routine : un appel à l'IA, compté
            dans les rapports du jour.
          </p>
          {trial?.report === null && (
            <p role="status">
              L'agent prépare l'essai… {Math.max(0, Math.round((now - trial.started) / 1000))} s
            </p>
          )}
          {trial?.report && (
            <section aria-label="L'essai">
              <h3>L'essai</h3>
              <ReportBody report={trial.report} now={now} typing />
              <button type="button" onClick={() => setTrial(null)}>
                Fermer l'essai
              </button>
            </section>
          )}
        </aside>
      </div>
    </div>
  );
}
