import { useCallback, useEffect, useRef, useState } from "react";
import { capitalise } from "../foundation/capitalise";
import { errorText } from "../foundation/errorText";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import { platform } from "../foundation/platform";
import { apiClient } from "../foundation/service";
import { usePoll } from "../kit/poller";
import { AlertWatch } from "./AlertWatch";
import { DayTimeline } from "./DayTimeline";
import { ReportList } from "./ReportList";
import { ReportReader } from "./ReportReader";
import { RoutineEditor } from "./RoutineEditor";
import { RoutineView, routineState } from "./RoutineView";
import { reportDays } from "./reportDays";
import {
  createRoutine,
  listReports,
  listRoutines,
  markAllReportsRead,
  RoutinesUnreachable,
  readDayPlanOf,
  readRoutinesCatalog,
  readRoutinesHealth,
  readWatchState,
  saveRoutine,
  UNREACHABLE_TEXT,
} from "./routineCalls";
import { deviceZone, formOf, isAlertKind, type RoutineForm } from "./routineForm";
import { clock, fullDate, inMinutes, plural } from "./routineFormats";
import type { RoutineReportSummary, RoutineSettings, TemplateId } from "./routineRecords";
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
    const nameOf = (id: string) =>
      items.find((i) => i.routine.id === id)?.routine.name ?? "Routine";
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
          {day.value && <DayTimeline plan={day.value} reports={all} items={items} now={now} />}
          <h3>Prochains rapports</h3>
          {coming.length === 0 ? (
            <p>Aucun rapport prévu d'ici la fin de la journée.</p>
          ) : (
            <p>
              {coming.slice(0, 2).map((r, i) => (
                <span key={r.routineId + r.atMs}>
                  {i > 0 ? " · " : ""}
                  {inMinutes(r.atMs, now)} · {nameOf(r.routineId)}
                </span>
              ))}
              {coming.length > 2 &&
                ` · Ensuite · ${coming
                  .slice(2, 5)
                  .map((r) => `${clock(r.atMs)} ${nameOf(r.routineId)}`)
                  .join(" · ")}`}
            </p>
          )}
        </section>
        <section aria-label="Non lus">
          <h2>Non lus</h2>
          <ReportList
            reports={all.filter((r) => !r.read).slice(0, 5)}
            open={(r) => openReport(r, "today")}
            now={now}
            zone={zone}
          />
          <button type="button" onClick={() => setPlace({ kind: "reports" })}>
            Tous les rapports
          </button>
        </section>
        <AlertWatch alerts={alerts} now={now} />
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
          reportDays(shown, now, zone).map((d) => (
            <section key={d.key} aria-label={d.heading}>
              <h2 className="routines-day">{d.heading}</h2>
              <ReportList
                reports={d.reports}
                open={(r) => openReport(r, "reports")}
                now={now}
                zone={zone}
              />
            </section>
          ))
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
    body = !item ? (
      routines.value ? (
        <p>Cette routine n'existe plus.</p>
      ) : (
        <p>Chargement…</p>
      )
    ) : (
      <RoutineView
        key={item.routine.id}
        item={item}
        catalog={catalog.value}
        zone={zone}
        now={now}
        active={active}
        actions={{
          act,
          busy,
          edit: () =>
            setPlace({
              kind: "editor",
              editing: item.routine.id,
              form: formOf(item.routine),
              template: item.routine.template,
            }),
          openReport: (r) => openReport(r, "routine"),
          openRoutine: (id) => setPlace({ kind: "routine", id }),
          deleted: (name) => {
            setNotice(`Routine « ${name} » supprimée.`);
            setPlace({ kind: "today" });
          },
          notice: setNotice,
        }}
      />
    );
  } else if (place.kind === "report") {
    const backTo = place.from;
    const routineName = items.find((i) => i.routine.id === place.routineId)?.routine.name;
    body = (
      <ReportReader
        key={place.id}
        id={place.id}
        now={now}
        onChanged={refresh}
        templateLabel={(t) => catalog.value?.templates.find((x) => x.id === t)?.label ?? t}
        onOpen={(r) => setPlace({ kind: "report", id: r.id, from: backTo, routineId: r.routineId })}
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
