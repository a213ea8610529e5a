import { useCallback, useEffect, useRef, useState } from "react";
import { capitalise } from "../foundation/capitalise";
import { errorText } from "../foundation/errorText";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import { platform } from "../foundation/platform";
import { apiClient } from "../foundation/service";
import { usePoll } from "../kit/poller";
import { ReportReader } from "./ReportReader";
import { RoutineEditor } from "./RoutineEditor";
import {
  createRoutine,
  deleteRoutine,
  listReports,
  listRoutines,
  markAllReportsRead,
  RoutinesUnreachable,
  readDayPlanOf,
  readRoutinesCatalog,
  readRoutinesHealth,
  readWatchState,
  runRoutineNow,
  saveRoutine,
  setRoutineEnabled,
  UNREACHABLE_TEXT,
} from "./routineCalls";
import { copyName, deviceZone, formOf, isAlertKind, type RoutineForm } from "./routineForm";
import { clock, fullDate, inMinutes, plural, signedPct } from "./routineFormats";
import type {
  RoutineItem,
  RoutineReportSummary,
  RoutineSettings,
  TemplateId,
} from "./routineRecords";
import "./routines.css";

type Place =
  | { kind: "today" }
  | { kind: "reports" }
  | { kind: "routine"; id: string }
  | { kind: "report"; id: string; from: "today" | "reports" | "routine"; routineId?: string }
  | { kind: "templates" }
  | { kind: "editor"; editing: string | null; form: RoutineForm; template: TemplateId };

const REFRESH_MS = 30_000;
const GROUPS: Record<TemplateId, "brief" | "alert" | "recap" | "other"> = {
  brief: "brief",
  brief_time: "brief",
  alert: "alert",
  level: "alert",
  funding: "alert",
  recap: "recap",
  weekly: "recap",
  journal: "recap",
  blank: "other",
};

function reportLine(r: RoutineReportSummary): string {
  if (r.kind === "missed") return `Manqué${r.note ? ` : ${r.note}` : ""}`;
  if (r.kind === "skipped") return `Non exécuté${r.note ? ` : ${r.note}` : ""}`;
  if (r.status === "running") return "En préparation…";
  if (r.status === "failed") return `Échec${r.note ? ` : ${r.note}` : ""}`;
  return r.lead ?? (r.assets.length ? r.assets.join(" · ") : "Rapport prêt");
}

function firedBold(r: RoutineReportSummary): string {
  const f = r.firedBy;
  if (f.move) return `${f.move.asset} ${signedPct(f.move.changePct)}`;
  if (f.level) return `${f.level.asset} · ${f.level.label}`;
  if (f.funding) return `${f.funding.asset} ${signedPct(f.funding.fundingPct)} par heure`;
  return f.label;
}

function routineState(item: RoutineItem, now: number): string {
  const r = item.routine;
  if (!r.enabled) return "en pause";
  if (isAlertKind(r.trigger.kind))
    return item.nextRunMs !== null && item.nextRunMs > now
      ? "en pause après une alerte"
      : "surveille";
  return "active";
}

function ReportList({
  reports,
  open,
}: {
  reports: readonly RoutineReportSummary[];
  open: (r: RoutineReportSummary) => void;
}) {
  return (
    <ul className="routines-reports">
      {reports.map((r) => (
        <li key={r.id} className={r.read ? "" : "unread"}>
          <button type="button" onClick={() => open(r)}>
            <span>{clock(r.createdMs)}</span> <span>{r.routineName}</span>{" "}
            <strong>{firedBold(r)}</strong> <span>{reportLine(r)}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}

/** The routines page: the day, the reports, one routine, one report, the templates and the editor. */
export default function RoutinesModule({ active, open }: ModuleProps) {
  const [place, setPlace] = useState<Place>({ kind: "today" });
  const [notice, setNotice] = useState<string | null>(null);
  const [actionError, setActionError] = useState<string | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [asked, setAsked] = useState(50);
  const [filter, setFilter] = useState<"all" | "unread" | "brief" | "alert" | "recap">("all");
  const [search, setSearch] = useState("");
  const [now, setNow] = useState(Date.now());
  const [permission, setPermission] = useState(
    typeof Notification === "undefined" ? "unsupported" : Notification.permission,
  );
  const zone = deviceZone();
  const handled = useRef(0);

  const every = { next: () => REFRESH_MS, enabled: active };
  const catalog = usePoll("routines-catalog", {
    ...every,
    read: (s) => readRoutinesCatalog(apiClient, s),
  });
  const routines = usePoll("routines-list", { ...every, read: (s) => listRoutines(apiClient, s) });
  const reports = usePoll(`routines-reports-${asked}`, {
    ...every,
    read: (s) => listReports(apiClient, { limit: asked }, s),
  });
  const health = usePoll("routines-health", {
    ...every,
    read: (s) => readRoutinesHealth(apiClient, s),
  });
  // Read at the same times, silently: a failure leaves them empty.
  const watch = usePoll("routines-watch", {
    ...every,
    retry: false,
    read: (s) => readWatchState(apiClient, s),
  });
  const day = usePoll(`routines-day-${zone}`, {
    ...every,
    retry: false,
    read: (s) => readDayPlanOf(apiClient, zone, s),
  });

  const refresh = useCallback(() => {
    for (const p of [catalog, routines, reports, health, watch, day]) void p.refresh();
  }, [catalog, routines, reports, health, watch, day]);

  useEffect(() => {
    const timer = setInterval(
      () => setNow(Date.now()),
      place.kind === "editor" || place.kind === "report" ? 1000 : 60_000,
    );
    return () => clearInterval(timer);
  }, [place.kind]);

  useEffect(() => {
    if (!open || open.sequence === handled.current) return;
    handled.current = open.sequence;
    if (open.target.startsWith("p_")) setPlace({ kind: "report", id: open.target, from: "today" });
    else if (open.target.startsWith("r_")) setPlace({ kind: "routine", id: open.target });
  }, [open]);

  const errors = [catalog.error, routines.error, reports.error, health.error].filter(
    (e) => e !== null,
  );
  const unreachable = errors.some((e) => e instanceof RoutinesUnreachable);
  const items = routines.value ?? [];
  const all = reports.value ?? [];
  const unread = all.filter((r) => !r.read).length;
  const limits = health.value?.limits ?? null;
  const full = limits !== null && items.length >= limits.maxRoutines;

  const act = async (label: string, run: () => Promise<void>) => {
    setBusy(label);
    setActionError(null);
    try {
      await run();
      refresh();
    } catch (error) {
      setActionError(errorText(error));
    } finally {
      setBusy(null);
    }
  };

  const openReport = (r: RoutineReportSummary, from: "today" | "reports" | "routine") =>
    setPlace({ kind: "report", id: r.id, from, routineId: r.routineId });

  const save = async (editing: string | null, settings: RoutineSettings) => {
    const item = editing
      ? await saveRoutine(apiClient, editing, settings)
      : await createRoutine(apiClient, settings);
    setNotice(`Routine « ${item.routine.name} » ${editing ? "enregistrée" : "créée"}.`);
    refresh();
    setPlace({ kind: "routine", id: item.routine.id });
  };

  const header = (
    <header className="routines-head">
      {place.kind === "today" ? (
        <>
          <p>{fullDate(now)}</p>
          <h1>Routines</h1>
          <button
            type="button"
            title={`${unread} ${plural(unread, "rapport non lu", "rapports non lus")}`}
            onClick={() => setPlace({ kind: "reports" })}
          >
            Rapports{unread > 0 ? ` ${unread}` : ""}
          </button>
          <button
            type="button"
            disabled={!catalog.value || full}
            title={
              full && limits
                ? `${limits.maxRoutines} routine${limits.maxRoutines > 1 ? "s" : ""} au plus pour l'instant : supprime-en une pour en créer une autre.`
                : undefined
            }
            onClick={() => setPlace({ kind: "templates" })}
          >
            Nouvelle routine
          </button>
        </>
      ) : (
        place.kind !== "editor" &&
        place.kind !== "report" && (
          <button
            type="button"
            className="routines-back"
            onClick={() => setPlace({ kind: "today" })}
          >
            {" "}
            Routines
          </button>
        )
      )}
    </header>
  );

  const problems = (
    <>
      {unreachable && (
        <p role="alert">
          {UNREACHABLE_TEXT} {platform.wording.serviceStart}{" "}
          <button type="button" onClick={refresh}>
            Réessayer
          </button>
        </p>
      )}
      {!unreachable && errors[0] && (
        <p role="alert">
          {errorText(errors[0])}{" "}
          <button type="button" onClick={refresh}>
            Réessayer
          </button>
        </p>
      )}
      {notice && (
        <p role="status">
          {notice}{" "}
          <button type="button" onClick={() => setNotice(null)}>
            Fermer
          </button>
        </p>
      )}
      {actionError && <p role="alert">{actionError}</p>}
      {health.value && !health.value.scheduler.running && (
        <p>Planificateur arrêté : aucune routine ne part.</p>
      )}
      {limits && limits.runsToday >= limits.maxRunsPerDay && (
        <p>
          Limite du jour atteinte : {limits.runsToday} exécutions sur {limits.maxRunsPerDay}.
        </p>
      )}
      {health.value?.sources
        .filter((s) => s.state !== "ok")
        .map((s) => (
          <p key={s.id} className="routines-hint">
            {s.label} : {s.state === "unavailable" ? "indisponible" : "non configurée"}
            {s.note ? ` (${s.note})` : ""}.
          </p>
        ))}
    </>
  );

  let body: React.ReactNode = null;
  if (place.kind === "today") {
    const todays = all.filter(
      (r) => new Date(r.createdMs).toDateString() === new Date(now).toDateString(),
    );
    const coming = (day.value?.runs ?? []).filter((r) => r.atMs > now);
    const alerts = watch.value?.alerts ?? [];
    body = (
      <>
        <p>
          {todays.length === 0
            ? "Aucun rapport aujourd'hui."
            : `${todays.length} ${plural(todays.length, "rapport", "rapports")} aujourd'hui${coming.length ? `, ${coming.length} à venir` : ""}.`}{" "}
          {unread} {plural(unread, "rapport non lu", "rapports non lus")}.
        </p>
        {permission !== "granted" && (
          <p>
            {capitalise(platform.wording.notifications)}{" "}
            {permission === "denied"
              ? "bloquées par le navigateur : autorise-les dans les réglages du site (icône à gauche de l'adresse)."
              : permission === "unsupported"
                ? "non prises en charge par ce navigateur : les rapports restent dans l'app."
                : "pas encore autorisées."}
            {permission === "default" && (
              <button
                type="button"
                onClick={() => void Notification.requestPermission().then(setPermission)}
              >
                Autoriser les notifications
              </button>
            )}
          </p>
        )}
        {routines.value && items.length === 0 && (
          <div>
            <p>
              Aucune routine pour l'instant. Un brief avant la session, une alerte quand un marché
              bouge, un récap le soir : l'agent les prépare seul, à l'heure choisie, et les dépose
              ici.
            </p>
            <button
              type="button"
              disabled={!catalog.value}
              onClick={() => setPlace({ kind: "templates" })}
            >
              Créer une routine
            </button>
          </div>
        )}
        <ul className="routines-list">
          {items.map((item) => (
            <li key={item.routine.id}>
              <button
                type="button"
                onClick={() => setPlace({ kind: "routine", id: item.routine.id })}
              >
                <strong>{item.routine.name}</strong> <span>{routineState(item, now)}</span>{" "}
                <span>{item.description}</span>
              </button>
            </li>
          ))}
        </ul>
        <section aria-label="Aujourd'hui">
          <h2>Aujourd'hui</h2>
          <p className="routines-hint">les sessions suivent leurs bourses</p>
          <ul>
            {day.value?.sessions.map((s) => (
              <li key={s.id + s.opensMs}>
                {clock(s.opensMs)} · ouverture {s.label}
              </li>
            ))}
          </ul>
          <h3>Prochains rapports</h3>
          {coming.length === 0 ? (
            <p>Aucun rapport prévu d'ici la fin de la journée.</p>
          ) : (
            <ul>
              {coming.slice(0, 3).map((r) => (
                <li key={r.routineId + r.atMs}>
                  {inMinutes(r.atMs, now)} ·{" "}
                  {items.find((i) => i.routine.id === r.routineId)?.routine.name}
                </li>
              ))}
            </ul>
          )}
        </section>
        <section aria-label="Non lus">
          <h2>Non lus</h2>
          <ReportList
            reports={all.filter((r) => !r.read).slice(0, 5)}
            open={(r) => openReport(r, "today")}
          />
          <button type="button" onClick={() => setPlace({ kind: "reports" })}>
            Tous les rapports
          </button>
        </section>
        {alerts.length > 0 && (
          <section aria-label="Ce que surveillent tes alertes">
            <h2>Ce que surveillent tes alertes</h2>
            {alerts.map((a) => (
              <div key={a.routineId}>
                <h3>{a.name}</h3>
                {!a.enabled ? (
                  <p>Ne surveille rien tant qu'elle est en pause.</p>
                ) : a.markets.length === 0 ? (
                  <p>Pas encore mesurée : le service relève ses marchés chaque minute.</p>
                ) : (
                  <ul>
                    {a.markets.map((m) => (
                      <li key={m.asset}>
                        {m.asset}{" "}
                        {a.kind === "move" && m.changePct !== undefined && m.thresholdPct
                          ? `${signedPct(m.changePct)} · ${Math.round((Math.abs(Number(m.changePct ?? 0)) / m.thresholdPct) * 100)} % du seuil`
                          : a.kind === "funding"
                            ? `${signedPct(m.fundingPct)} par heure`
                            : (m.levels ?? [])
                                .map((l) => `${l.label} ${signedPct(l.distancePct)}`)
                                .join(" · ")}
                      </li>
                    ))}
                  </ul>
                )}
                {a.enabled && a.pauseUntilMs !== null && a.pauseUntilMs > now && (
                  <p>
                    Pendant la pause, aucun marché ne part ; un marché encore au-delà du seuil à{" "}
                    {clock(a.pauseUntilMs)} partira alors.
                  </p>
                )}
                {a.lastFiredMs !== null && (
                  <p className="routines-hint">déclenchée à {clock(a.lastFiredMs)}</p>
                )}
              </div>
            ))}
          </section>
        )}
      </>
    );
  } else if (place.kind === "reports") {
    const groupOf = (r: RoutineReportSummary) => {
      if (r.template !== "blank") return GROUPS[r.template];
      const kind = items.find((i) => i.routine.id === r.routineId)?.routine.trigger.kind;
      return kind && isAlertKind(kind) ? "alert" : "other";
    };
    const q = search.trim().toLowerCase();
    const shown = all.filter(
      (r) =>
        (filter === "all" || (filter === "unread" ? !r.read : groupOf(r) === filter)) &&
        (q === "" ||
          r.routineName.toLowerCase().includes(q) ||
          r.assets.some((a) => a.toLowerCase().includes(q))),
    );
    body = (
      <>
        <p className="routines-eyebrow">Toutes les routines</p>
        <h1>Rapports</h1>
        <p>
          Les rapports de toutes tes routines, du plus récent au plus ancien, avec la première ligne
          de leur résumé{unread ? ` : ${unread} ${plural(unread, "non lu", "non lus")}.` : "."}
        </p>
        <fieldset aria-label="Filtres">
          {(
            [
              ["all", "Tous"],
              ["unread", "Non lus"],
              ["brief", "Briefs"],
              ["alert", "Alertes"],
              ["recap", "Récaps"],
            ] as const
          ).map(([id, label]) => (
            <button
              key={id}
              type="button"
              aria-pressed={filter === id}
              onClick={() => setFilter(id)}
            >
              {label}
            </button>
          ))}
        </fieldset>
        <input
          aria-label="Chercher"
          placeholder="Une routine, un marché…"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <button
          type="button"
          disabled={unread === 0 || busy === "read-all"}
          onClick={() =>
            void act("read-all", async () => void (await markAllReportsRead(apiClient)))
          }
        >
          {busy === "read-all" ? "…" : "Tout marquer comme lu"}
        </button>
        {shown.length === 0 ? (
          <p>
            {all.length === 0
              ? "Aucun rapport pour l'instant."
              : "Aucun rapport ne répond à ce filtre."}
          </p>
        ) : (
          <ReportList reports={shown} open={(r) => openReport(r, "reports")} />
        )}
        {all.length >= asked && asked < 400 && (
          <button type="button" onClick={() => setAsked((n) => Math.min(400, n + 50))}>
            Afficher les rapports plus anciens
          </button>
        )}
      </>
    );
  } else if (place.kind === "routine") {
    const item = items.find((i) => i.routine.id === place.id);
    if (!item) body = routines.value ? <p>Cette routine n'existe plus.</p> : <p>Chargement…</p>;
    else {
      const r = item.routine;
      const label = catalog.value?.templates.find((t) => t.id === r.template)?.label ?? r.template;
      body = (
        <>
          <p className="routines-eyebrow">
            {label} · {routineState(item, now)}
          </p>
          <h1>{r.name}</h1>
          <p>
            {item.description}
            {r.trigger.timeZone !== zone
              ? ` (heure de ${(r.trigger.timeZone.split("/").pop() ?? "").replace(/_/g, " ")})`
              : ""}
          </p>
          <p>{r.assets.join(" · ")}</p>
          <fieldset aria-label="Actions">
            <button
              type="button"
              disabled={busy !== null}
              onClick={() =>
                void act(
                  "pause",
                  async () => void (await setRoutineEnabled(apiClient, r.id, !r.enabled)),
                )
              }
            >
              {r.enabled ? "Pause" : "Reprendre"}
            </button>
            <button
              type="button"
              disabled={busy !== null}
              onClick={() =>
                void act("run", async () => {
                  const report = await runRoutineNow(apiClient, r.id);
                  setPlace({ kind: "report", id: report.id, from: "routine", routineId: r.id });
                })
              }
            >
              {busy === "run" ? "Lancement…" : "Lancer maintenant"}
            </button>
            <button
              type="button"
              disabled={!catalog.value}
              onClick={() =>
                setPlace({ kind: "editor", editing: r.id, form: formOf(r), template: r.template })
              }
            >
              Modifier
            </button>
            <button
              type="button"
              disabled={busy !== null}
              onClick={() =>
                void act("copy", async () => {
                  const copy = await createRoutine(apiClient, { ...r, name: copyName(r.name) });
                  setNotice(`Routine « ${copy.routine.name} » créée, active.`);
                  setPlace({ kind: "routine", id: copy.routine.id });
                })
              }
            >
              {busy === "copy" ? "Copie…" : "Dupliquer"}
            </button>
            <button
              type="button"
              disabled={busy !== null}
              onClick={() => {
                if (
                  !window.confirm(
                    `Supprimer « ${r.name} » ? Elle ne préparera plus de rapport ; ses rapports restent dans la liste.`,
                  )
                )
                  return;
                void act("delete", async () => {
                  await deleteRoutine(apiClient, r.id);
                  setNotice(`Routine « ${r.name} » supprimée.`);
                  setPlace({ kind: "today" });
                });
              }}
            >
              {busy === "delete" ? "Suppression…" : "Supprimer"}
            </button>
          </fieldset>
          <dl>
            <dt>{isAlertKind(r.trigger.kind) ? "Prochaine alerte" : "Prochain rapport"}</dt>
            <dd>
              {item.nextRunMs !== null
                ? isAlertKind(r.trigger.kind)
                  ? `dès ${clock(item.nextRunMs)}`
                  : `${clock(item.nextRunMs)}`
                : isAlertKind(r.trigger.kind) && r.enabled
                  ? "au franchissement"
                  : "—"}
            </dd>
            <dt>30 derniers jours</dt>
            <dd>
              {item.stats
                ? `${item.stats.reports30} ${plural(item.stats.reports30, "rapport", "rapports")}, ${item.stats.missed30} ${plural(item.stats.missed30, "manqué", "manqués")}`
                : "—"}
            </dd>
            <dt>Coût de l'IA</dt>
            <dd>
              {item.stats ? `${item.stats.aiCostUsd30.toFixed(2)} $` : "—"}{" "}
              <span className="routines-hint">sur 30 jours, un appel par rapport au plus</span>
            </dd>
          </dl>
          <ReportList
            reports={all.filter((x) => x.routineId === r.id)}
            open={(x) => openReport(x, "routine")}
          />
        </>
      );
    }
  } else if (place.kind === "report") {
    const backTo = place.from;
    const routineName = items.find((i) => i.routine.id === place.routineId)?.routine.name;
    body = (
      <ReportReader
        key={place.id}
        id={place.id}
        now={now}
        onChanged={refresh}
        backLabel={
          backTo === "routine"
            ? (routineName ?? "Routine")
            : backTo === "reports"
              ? "Rapports"
              : "Routines"
        }
        onBack={() =>
          setPlace(
            backTo === "routine" && place.routineId
              ? { kind: "routine", id: place.routineId }
              : backTo === "reports"
                ? { kind: "reports" }
                : { kind: "today" },
          )
        }
      />
    );
  } else if (place.kind === "templates" && catalog.value) {
    const groups = [
      ["brief", "Briefs"],
      ["alert", "Alertes"],
      ["recap", "Récaps"],
      ["other", "Autre"],
    ] as const;
    body = (
      <>
        <p className="routines-eyebrow">Nouvelle routine</p>
        <h1>Pars d'un modèle</h1>
        <p>Tout se règle ensuite : le moment, les marchés, le contenu, l'envoi.</p>
        {groups.map(([g, label]) => (
          <section key={g} aria-label={label}>
            <h2>{label}</h2>
            {catalog.value?.templates
              .filter((t) => GROUPS[t.id] === g)
              .map((t) => (
                <div
                  key={t.id}
                  className="routines-template"
                  title={t.available ? undefined : (t.note ?? undefined)}
                >
                  <h3>{t.label}</h3>
                  <p>{t.description}</p>
                  {t.available ? (
                    <button
                      type="button"
                      onClick={() =>
                        setPlace({
                          kind: "editor",
                          editing: null,
                          form: formOf(t.settings, zone),
                          template: t.id,
                        })
                      }
                    >
                      Partir de ce modèle
                    </button>
                  ) : (
                    <span>à venir</span>
                  )}
                </div>
              ))}
          </section>
        ))}
      </>
    );
  } else if (place.kind === "editor" && catalog.value) {
    const label =
      catalog.value.templates.find((t) => t.id === place.template)?.label ?? place.template;
    const editedName = items.find((i) => i.routine.id === place.editing)?.routine.name;
    body = (
      <RoutineEditor
        catalog={catalog.value}
        initial={place.form}
        editing={place.editing}
        templateLabel={label}
        now={now}
        backLabel={place.editing ? (editedName ?? "Routine") : "Modèles"}
        onBack={() =>
          setPlace(place.editing ? { kind: "routine", id: place.editing } : { kind: "templates" })
        }
        onSave={(settings) => save(place.editing, settings)}
      />
    );
  }

  return (
    <div className="routines-page">
      {header}
      {problems}
      {body}
      <footer className="routines-foot">
        <p>Information générale, pas un conseil en investissement.</p>
        <p
          title={
            health.value
              ? `Service des routines : ${health.value.hosted ? "hébergé par Tavro" : "sur ce poste, en attendant l'hébergement"}. Il ne lit que des données publiques, sans clé d'exchange, et ne passe aucun ordre.`
              : undefined
          }
        >
          Les routines informent, elles ne tradent jamais.
        </p>
      </footer>
    </div>
  );
}
