import { useState } from "react";
import { platform } from "../foundation/platform";
import { apiClient } from "../foundation/service";
import { usePoll } from "../kit/poller";
import { ReportList } from "./ReportList";
import { sessionTimeShift } from "./reportDays";
import {
  createRoutine,
  deleteRoutine,
  listReports,
  runRoutineNow,
  setRoutineEnabled,
} from "./routineCalls";
import { copyName, isAlertKind } from "./routineForm";
import { clock, plural } from "./routineFormats";
import type {
  RoutineItem,
  RoutineReport,
  RoutineReportSummary,
  RoutinesCatalog,
} from "./routineRecords";

const PAGE = 30;
const REFRESH_MS = 30_000;

/** A routine's state as its page and the day's list say it. */
export function routineState(item: RoutineItem, now: number): string {
  const r = item.routine;
  if (!r.enabled) return "en pause";
  if (isAlertKind(r.trigger.kind))
    return item.nextRunMs !== null && item.nextRunMs > now
      ? "en pause après une alerte"
      : "surveille";
  return "active";
}

export interface RoutineActions {
  /** Runs an action with its busy label; its failure is shown by the page. */
  readonly act: (label: string, run: () => Promise<void>) => Promise<void>;
  readonly busy: string | null;
  readonly edit: () => void;
  readonly openReport: (r: RoutineReportSummary | RoutineReport) => void;
  readonly openRoutine: (id: string) => void;
  readonly deleted: (name: string) => void;
  readonly notice: (text: string) => void;
}

/** One routine: its state, actions and figures, then its reports (30 at a time) and its settings. */
export function RoutineView({
  item,
  catalog,
  zone,
  now,
  active,
  actions,
}: {
  item: RoutineItem;
  catalog: RoutinesCatalog | undefined;
  zone: string;
  now: number;
  active: boolean;
  actions: RoutineActions;
}) {
  const [tab, setTab] = useState<"reports" | "settings">("reports");
  const [asked, setAsked] = useState(PAGE);
  const r = item.routine;
  const reports = usePoll(`routines-of-${r.id}-${asked}`, {
    enabled: active,
    next: () => REFRESH_MS,
    read: (s) => listReports(apiClient, { routineId: r.id, limit: asked }, s),
  });
  const own = reports.value ?? [];
  const label = catalog?.templates.find((t) => t.id === r.template)?.label ?? r.template;
  const alert = isAlertKind(r.trigger.kind);
  const { act, busy } = actions;
  const shift = r.trigger.kind === "session" ? sessionTimeShift(own, r.trigger.timeZone) : null;
  const session =
    r.trigger.kind === "session"
      ? (catalog?.sessions.find(
          (s) => s.id === (r.trigger.kind === "session" ? r.trigger.session : ""),
        )?.label ?? r.trigger.session)
      : null;
  const blockLabels = r.blocks.map((b) => catalog?.blocks.find((c) => c.id === b)?.label ?? b);
  return (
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
            void act("run", async () => actions.openReport(await runRoutineNow(apiClient, r.id)))
          }
        >
          {busy === "run" ? "Lancement…" : "Lancer maintenant"}
        </button>
        <button type="button" disabled={!catalog} onClick={actions.edit}>
          Modifier
        </button>
        <button
          type="button"
          disabled={busy !== null}
          onClick={() =>
            void act("copy", async () => {
              const copy = await createRoutine(apiClient, { ...r, name: copyName(r.name) });
              actions.notice(`Routine « ${copy.routine.name} » créée, active.`);
              actions.openRoutine(copy.routine.id);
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
              actions.deleted(r.name);
            });
          }}
        >
          {busy === "delete" ? "Suppression…" : "Supprimer"}
        </button>
      </fieldset>
      <dl className="routines-figures">
        <dt>{alert ? "Prochaine alerte" : "Prochain rapport"}</dt>
        <dd>
          {item.nextRunMs !== null
            ? alert
              ? `dès ${clock(item.nextRunMs)}`
              : clock(item.nextRunMs)
            : alert && r.enabled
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
      <div role="tablist" aria-label={r.name} className="routines-tabs">
        {(
          [
            ["reports", "Rapports"],
            ["settings", "Réglages"],
          ] as const
        ).map(([id, text]) => (
          <button
            key={id}
            type="button"
            role="tab"
            id={`routine-tab-${id}`}
            aria-selected={tab === id}
            aria-controls={`routine-panel-${id}`}
            onClick={() => setTab(id)}
          >
            {text}
          </button>
        ))}
      </div>
      {tab === "reports" ? (
        <div role="tabpanel" id="routine-panel-reports" aria-labelledby="routine-tab-reports">
          {shift && session && (
            <p className="routines-hint">
              L'heure suit l'ouverture de {session} : à {shift.since} depuis, à {shift.before}{" "}
              avant.
            </p>
          )}
          {reports.value && own.length === 0 && <p>Aucun rapport pour l'instant.</p>}
          <ReportList reports={own} open={actions.openReport} now={now} zone={zone} />
          {own.length >= asked && asked < 400 && (
            <button type="button" onClick={() => setAsked((n) => Math.min(400, n + PAGE))}>
              Afficher les rapports plus anciens
            </button>
          )}
        </div>
      ) : (
        <div role="tabpanel" id="routine-panel-settings" aria-labelledby="routine-tab-settings">
          <dl className="routines-figures">
            <dt>Quand</dt>
            <dd>{item.description}</dd>
            <dt>Marchés</dt>
            <dd>{r.assets.join(", ") || "—"}</dd>
            <dt>Contenu</dt>
            <dd>{blockLabels.join(", ")}</dd>
            <dt>Longueur</dt>
            <dd>
              {r.length === "short" ? "court : une ligne par bloc" : "détaillé : tous les chiffres"}
            </dd>
            <dt>Envoi</dt>
            <dd>dans l'app{r.notify ? ` · ${platform.wording.notifications}` : ""}</dd>
          </dl>
          <button type="button" disabled={!catalog} onClick={actions.edit}>
            Modifier ces réglages
          </button>
        </div>
      )}
    </>
  );
}
