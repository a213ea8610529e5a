import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ApiError } from "../../foundation/apiError";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { Dialog } from "../../kit/Dialog";
import { dayMonthYear, hourMinute } from "../../kit/formats/dayTime";
import { readStrategy } from "../../strategies";
import type { VersionInfo } from "../../strategies/strategyRecords";
import { restoreEntry, trashEntry } from "../journalCalls";
import { counted, duration, entryR, readDecimalInput, resultPct } from "../journalFigures";
import type {
  ComputedFigures,
  FieldValue,
  JournalOverview,
  StrategyLink,
  TemplateField,
  TemplateVersion,
} from "../journalRecords";
import { HistoryList } from "../templates/HistoryList";
import { addCategoryValue } from "../templates/shapeCalls";
import { LEAVE_TEXT } from "../templates/TemplatesPanel";
import { CapturesField } from "./CapturesField";
import {
  computeEntry,
  createEntry,
  type EntryDetail,
  purgeEntry,
  readEntryDetail,
  updateEntry,
} from "./entryCalls";
import {
  addTags,
  type EntryFormState,
  localInput,
  newEntryState,
  numberText,
  type Prefill,
  readLocalInput,
  sameState,
  withValue,
} from "./entryForm";

export type EditorRequest =
  | { kind: "new"; templateId?: string | null; eventMs?: number | null; prefill?: Prefill | null }
  | { kind: "entry"; id: string; notice?: string | null };

export interface StrategyChoice {
  readonly strategyId: string;
  readonly name: string;
  readonly latestVersion: number;
}

interface Props {
  readonly request: EditorRequest;
  readonly overview: JournalOverview;
  readonly timeZone: string;
  readonly lastTemplateId: string | null;
  readonly strategies: StrategyChoice[] | null;
  readonly refresh: number;
  readonly onReload: () => void;
  readonly onClose: () => void;
  /** Opens another entry, or the templates panel on a new template. */
  readonly onOpen: (next: EditorRequest | "new-template") => void;
  readonly onTemplateUsed: (templateId: string) => void;
  /** Opens the imports panel, from an imported entry's facts. */
  readonly onOpenImports?: (() => void) | undefined;
  readonly onDirty: (dirty: boolean) => void;
  /** Opens the agent on this entry's review conversation. */
  readonly onStartReview?: (entryId: string) => void;
}

const COMPUTE_DELAY_MS = 250;
const MODE_WORDS = { simulation: "simulation", demo: "démo", real: "réel" } as const;

/** The entry editor drawer: a new entry, an existing one, or one in the trash. */
export function EntryEditor(props: Props) {
  const { request, overview } = props;
  const usable = overview.templates.filter((t) => !t.archived && t.latest);
  const [detail, setDetail] = useState<EntryDetail | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [message, setMessage] = useState<string | null>(
    request.kind === "entry" ? (request.notice ?? null) : null,
  );
  const entryId = request.kind === "entry" ? request.id : null;

  // biome-ignore lint/correctness/useExhaustiveDependencies: a retry reads the entry again
  useEffect(() => {
    if (!entryId) return;
    const controller = new AbortController();
    setLoadError(null);
    readEntryDetail(apiClient, entryId, props.timeZone, controller.signal).then(
      setDetail,
      (error) => {
        if (!controller.signal.aborted) setLoadError(errorText(error));
      },
    );
    return () => controller.abort();
  }, [entryId, props.timeZone, attempt]);

  const initialTemplate =
    request.kind === "new"
      ? (usable.find((t) => t.id === request.templateId) ??
        usable.find((t) => t.id === props.lastTemplateId) ??
        usable[0] ??
        null)
      : null;
  const [templateId, setTemplateId] = useState<string | null>(initialTemplate?.id ?? null);
  const dirtyRef = useRef(false);
  const close = props.onClose;
  const canClose = () => !dirtyRef.current || window.confirm(LEAVE_TEXT);

  if (request.kind === "new" && usable.length === 0)
    return (
      <Dialog title="Aucun modèle d'entrée" eyebrow="Nouvelle entrée" size="wide" onClose={close}>
        <p>
          Une entrée se remplit dans un modèle : crée d'abord le tien, ou pars d'un modèle de
          départ.
        </p>
        <button type="button" onClick={() => props.onOpen("new-template")}>
          Créer un modèle
        </button>
      </Dialog>
    );
  if (entryId && !detail)
    return (
      <Dialog title="Entrée" eyebrow="Entrée" size="wide" onClose={close}>
        {loadError ? (
          <p role="alert">
            {loadError}{" "}
            <button type="button" onClick={() => setAttempt((n) => n + 1)}>
              Réessayer
            </button>
          </p>
        ) : (
          <p>Lecture de l'entrée…</p>
        )}
      </Dialog>
    );

  const template = detail?.template ?? usable.find((t) => t.id === templateId) ?? null;
  const version = detail ? detail.version : (template?.latest ?? null);
  if (!version || !template)
    return (
      <Dialog title="Entrée" size="wide" onClose={close}>
        <p role="alert">Le modèle de cette entrée n'est plus lisible.</p>
      </Dialog>
    );
  const prefill =
    request.kind === "new" && request.prefill && request.templateId === template.id
      ? request.prefill
      : null;
  return (
    <EntryForm
      key={`${template.id}:${detail?.entry.updatedMs ?? "new"}`}
      {...props}
      template={template}
      version={version}
      detail={detail}
      prefill={prefill}
      usable={usable}
      message={message}
      onMessage={setMessage}
      dirtyRef={dirtyRef}
      canClose={canClose}
      onSwitchTemplate={(id) => setTemplateId(id)}
      onReread={(text) => {
        setMessage(text);
        setAttempt((n) => n + 1);
      }}
    />
  );
}

interface FormProps extends Props {
  readonly template: NonNullable<EntryDetail["template"]>;
  readonly version: TemplateVersion;
  readonly detail: EntryDetail | null;
  readonly prefill: Prefill | null;
  readonly usable: JournalOverview["templates"];
  readonly message: string | null;
  readonly onMessage: (text: string | null) => void;
  readonly dirtyRef: React.MutableRefObject<boolean>;
  readonly canClose: () => boolean;
  readonly onSwitchTemplate: (id: string) => void;
  readonly onReread: (text: string) => void;
}

type Running = "draft" | "saved" | "trash" | "restore" | "purge" | null;

function EntryForm(props: FormProps) {
  const { overview, template, version, detail, prefill } = props;
  const entry = detail?.entry ?? null;
  const trashed = entry?.status === "deleted";
  const start = useMemo<EntryFormState>(
    () =>
      entry
        ? {
            eventMs: entry.eventMs,
            values: entry.values,
            tags: entry.tags,
            attachments: entry.attachments,
            strategy: entry.links.strategy,
          }
        : newEntryState(
            version,
            props.request.kind === "new" ? (props.request.eventMs ?? null) : null,
            prefill,
            Date.now(),
          ),
    [entry, version, prefill, props.request],
  );
  const [state, setState] = useState(start);
  const [toConfirm, setToConfirm] = useState<string[]>(prefill?.toConfirm ?? []);
  const [localProblems, setLocalProblems] = useState<Record<string, string>>({});
  const [saveProblems, setSaveProblems] = useState<{ path: string; message: string }[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [conflict, setConflict] = useState<{ entryId: string; text: string } | null>(null);
  const [figures, setFigures] = useState<ComputedFigures | null>(entry?.computed ?? null);
  const [computeError, setComputeError] = useState<string | null>(null);
  const [running, setRunning] = useState<Running>(null);
  const [tagText, setTagText] = useState("");
  const [confirmPurge, setConfirmPurge] = useState(false);
  const pasteTargets = useRef(new Map<string, (files: File[]) => void>());
  const focused = useRef<string | null>(null);

  const dirty = (!entry && prefill !== null) || !sameState(start, state) || tagText.trim() !== "";
  props.dirtyRef.current = dirty && running === null;
  const { onDirty } = props;
  useEffect(() => onDirty(dirty), [dirty, onDirty]);
  useEffect(() => {
    if (!dirty) return;
    const hold = (e: BeforeUnloadEvent) => e.preventDefault();
    window.addEventListener("beforeunload", hold);
    return () => window.removeEventListener("beforeunload", hold);
  }, [dirty]);

  // Focus starts on the first value to confirm, else the first asked one still empty, else the time.
  const asked = prefill?.missing ?? [];
  // biome-ignore lint/correctness/useExhaustiveDependencies: only where the form opens
  useEffect(() => {
    const first =
      (prefill?.toConfirm ?? [])[0] ?? asked.find((id) => start.values[id] === undefined);
    const target = first ? `values.${first}` : "eventMs";
    document.querySelector<HTMLElement>(`[data-path="${target}"]`)?.focus();
  }, []);

  // The service computes the figures, 250 ms after the last change.
  useEffect(() => {
    const controller = new AbortController();
    const timer = window.setTimeout(() => {
      computeEntry(
        apiClient,
        {
          templateId: template.id,
          templateVersion: version.version,
          values: state.values,
          ...(state.eventMs !== null ? { eventMs: state.eventMs } : {}),
        },
        controller.signal,
      ).then(
        (f) => {
          setFigures(f);
          setComputeError(null);
        },
        (e) => {
          if (!controller.signal.aborted) setComputeError(errorText(e));
        },
      );
    }, COMPUTE_DELAY_MS);
    return () => {
      window.clearTimeout(timer);
      controller.abort();
    };
  }, [template.id, version.version, state.values, state.eventMs]);

  const latestLabel = (f: TemplateField) =>
    template.latest?.fields.find((x) => x.id === f.id)?.label ?? f.label;
  const fieldLabel = (id: string) => {
    const f =
      template.latest?.fields.find((x) => x.id === id) ?? version.fields.find((x) => x.id === id);
    return f?.label ?? null;
  };
  const setValue = (f: TemplateField, value: FieldValue | null) => {
    setState((s) => ({ ...s, values: withValue(s.values, f.id, value) }));
    setToConfirm((c) => c.filter((id) => id !== f.id));
    setSaveProblems((p) => p.filter((x) => x.path !== `values.${f.id}`));
  };
  const live = version.fields.filter((f) => !f.archived);
  const hasStrategyField = live.some((f) => f.type === "strategy");
  const maxTags = overview.limits.maxTags ?? 20;
  const maxTagChars = overview.limits.maxTagChars ?? 40;
  const trashDays = overview.limits.trashDays ?? 30;

  const commitTags = () => {
    if (!tagText.trim()) return;
    const { tags, rest } = addTags(state.tags, tagText, maxTags, maxTagChars);
    setState((s) => ({ ...s, tags }));
    setTagText(rest);
  };

  const save = async (status: "draft" | "saved") => {
    if (running || trashed) return;
    const problems: Record<string, string> = {};
    if (state.eventMs === null) problems.eventMs = "Indique la date et l'heure de l'événement.";
    for (const [k, v] of Object.entries(localProblems)) problems[k] = v;
    if (status === "saved")
      for (const id of toConfirm)
        problems[`values.${id}`] = "Lu sur la capture : confirme cette valeur, ou corrige-la.";
    setSaveProblems(Object.entries(problems).map(([path, message]) => ({ path, message })));
    if (Object.keys(problems).length > 0) {
      const first = Object.keys(problems)[0] ?? "";
      document.querySelector<HTMLElement>(`[data-path="${first}"]`)?.focus();
      return;
    }
    const { tags } = addTags(state.tags, tagText, maxTags, maxTagChars);
    setTagText("");
    setRunning(status);
    setError(null);
    setConflict(null);
    const body = {
      eventMs: state.eventMs as number,
      values: state.values,
      tags,
      status,
      attachments: state.attachments,
      links: { strategy: hasStrategyField && !entry ? null : state.strategy },
    };
    try {
      if (!entry) {
        await createEntry(apiClient, {
          ...body,
          templateId: template.id,
          templateVersion: version.version,
          ...(prefill
            ? { origin: { actor: "agent" as const, proposalId: prefill.proposalId } }
            : {}),
        });
        props.onTemplateUsed(template.id);
        props.dirtyRef.current = false;
        props.onReload();
        props.onClose();
      } else {
        await updateEntry(apiClient, entry.id, body);
        props.onReload();
        props.onReread(status === "saved" ? "Entrée enregistrée." : "Brouillon gardé.");
      }
    } catch (e) {
      const apiError = e instanceof ApiError ? e : null;
      const answer = apiError?.body as { entryId?: unknown; error?: unknown } | null;
      if (prefill && apiError?.status === 409 && typeof answer?.entryId === "string") {
        // What was typed stays; the existing entry is one click away.
        props.onReload();
        setConflict({
          entryId: answer.entryId,
          text:
            typeof answer.error === "string"
              ? answer.error
              : "Cette proposition a déjà donné une entrée.",
        });
      } else if (apiError?.status === 422) {
        const body422 = apiError.body as { issues?: { path: string; message: string }[] } | null;
        setSaveProblems(Array.isArray(body422?.issues) ? body422.issues : []);
        setError(errorText(e));
      } else {
        setError(errorText(e));
      }
    } finally {
      setRunning(null);
    }
  };

  const act = async (kind: Running, work: () => Promise<void>, after: (() => void) | string) => {
    setRunning(kind);
    setError(null);
    try {
      await work();
      props.onReload();
      if (typeof after === "string") props.onReread(after);
      else after();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setRunning(null);
    }
  };

  const onPaste = (e: React.ClipboardEvent) => {
    if (trashed) return;
    const files = [...e.clipboardData.files];
    if (files.length === 0 || e.clipboardData.getData("text/plain")) return;
    const imageFields = live.filter((f) => f.type === "image");
    const target =
      (focused.current && pasteTargets.current.get(focused.current)) ||
      pasteTargets.current.get(imageFields.find((f) => f.role === "screenshot")?.id ?? "") ||
      pasteTargets.current.get(imageFields[0]?.id ?? "") ||
      (state.attachments.length > 0 ? pasteTargets.current.get("attachments") : undefined);
    if (!target) return;
    e.preventDefault();
    target(files);
  };

  const placed = (prefix: string) =>
    saveProblems.filter((p) => p.path === prefix || p.path.startsWith(`${prefix}.`));
  const unplaced = saveProblems.filter((p) => !/^(values\.|eventMs$|tags|links)/.test(p.path));
  const title = entry ? entry.title : template.name;
  const eyebrow = entry ? `Entrée · ${template.name} · v${version.version}` : "Nouvelle entrée";
  const archivedWithValue = version.fields.filter(
    (f) => f.archived && state.values[f.id] !== undefined,
  );

  return (
    <Dialog
      title={title}
      eyebrow={eyebrow}
      size="wide"
      closeLabel={dirty ? "Fermer sans enregistrer" : "Fermer l'entrée"}
      onClose={props.onClose}
      canClose={props.canClose}
      footer={
        <div className="journal-editor__foot">
          <div>
            {!entry ? (
              <button type="button" onClick={() => props.canClose() && props.onClose()}>
                Annuler
              </button>
            ) : trashed ? (
              <button
                type="button"
                disabled={running !== null}
                onClick={() => setConfirmPurge(true)}
              >
                {running === "purge" ? "Suppression…" : "Supprimer définitivement"}
              </button>
            ) : (
              <button
                type="button"
                disabled={running !== null}
                onClick={() => {
                  if (dirty && !window.confirm(LEAVE_TEXT)) return;
                  void act(
                    "trash",
                    () => trashEntry(apiClient, entry.id),
                    `À la corbeille : restaurable pendant ${counted(trashDays, "jour")}.`,
                  );
                }}
              >
                {running === "trash" ? "Mise à la corbeille…" : "Mettre à la corbeille"}
              </button>
            )}
          </div>
          <div>
            {trashed && entry ? (
              <button
                type="button"
                className="journal-primary"
                disabled={running !== null}
                onClick={() =>
                  void act("restore", () => restoreEntry(apiClient, entry.id), "Entrée restaurée.")
                }
              >
                {running === "restore" ? "Restauration…" : "Restaurer"}
              </button>
            ) : (
              <>
                {(!entry || entry.status === "draft") && (
                  <button
                    type="button"
                    disabled={running !== null || (entry !== null && !dirty)}
                    onClick={() => void save("draft")}
                  >
                    {running === "draft" ? "Enregistrement…" : "Garder en brouillon"}
                  </button>
                )}
                <button
                  type="button"
                  className="journal-primary"
                  title="Enregistrer (Ctrl+Entrée)"
                  disabled={running !== null || (entry?.status === "saved" && !dirty)}
                  onClick={() => void save("saved")}
                >
                  {running === "saved" ? "Enregistrement…" : "Enregistrer"}
                </button>
              </>
            )}
          </div>
        </div>
      }
    >
      {/* biome-ignore lint/a11y/noStaticElementInteractions: paste and Ctrl+Enter anywhere in the drawer */}
      <div
        className="journal-editor"
        onPaste={onPaste}
        onKeyDown={(e) => {
          if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
            e.preventDefault();
            void save("saved");
          }
        }}
      >
        <p className="journal-editor__marks">
          {entry?.status === "draft" && <span className="journal-mark">Brouillon</span>}
          {trashed && <span className="journal-mark">À la corbeille</span>}
        </p>
        {entry && !trashed && !version.isTrade && props.onStartReview && (
          <section className="journal-editor__agent" aria-label="Avec l'agent">
            <h3>Avec l'agent</h3>
            <button
              type="button"
              disabled={dirty}
              title={dirty ? "Enregistre d'abord tes changements" : undefined}
              onClick={() => props.onStartReview?.(entry.id)}
            >
              Faire la revue avec l'agent
            </button>
            <p className="journal-muted">
              {`La revue a sa propre conversation, rattachée à cette entrée (${template.name}).`}
            </p>
          </section>
        )}
        {props.message && (
          <p className="journal-notice" role="status">
            {props.message}
          </p>
        )}
        {conflict && (
          <p className="journal-notice" role="alert">
            {conflict.text}{" "}
            <button
              type="button"
              onClick={() => {
                if (window.confirm(LEAVE_TEXT)) {
                  props.dirtyRef.current = false;
                  props.onOpen({ kind: "entry", id: conflict.entryId });
                }
              }}
            >
              Ouvrir l'entrée existante
            </button>
          </p>
        )}
        {prefill && !entry && (
          <p className="journal-notice">
            Pré-remplie par l'agent à partir de ta saisie rapide : relis chaque valeur. Celles lues
            sur la capture sont marquées « à confirmer » ; celles qu'il n'a pas devinées restent
            vides, à toi de les donner. Rien n'est enregistré avant ton clic.
          </p>
        )}
        {entry && (
          <dl className="journal-facts">
            <dt>Source</dt>
            <dd>{overview.sources.find((s) => s.id === entry.source)?.label ?? entry.source}</dd>
            <dt>Écrite le</dt>
            <dd>
              {dayMonthYear(entry.createdMs)} {hourMinute(entry.createdMs)}
              {entry.updatedMs !== entry.createdMs &&
                ` · modifiée le ${dayMonthYear(entry.updatedMs)} ${hourMinute(entry.updatedMs)}`}
            </dd>
            {version.version !== template.latestVersion && (
              <>
                <dt>Modèle</dt>
                <dd>
                  Écrite avec la v{version.version} de « {template.name} » (la dernière est la v
                  {template.latestVersion}) : elle garde sa forme.
                </dd>
              </>
            )}
            {entry.links.strategy && (
              <>
                <dt>Stratégie</dt>
                <dd>
                  {props.strategies?.find((x) => x.strategyId === entry.links.strategy?.strategyId)
                    ?.name ?? "Stratégie retirée de la bibliothèque"}
                  {entry.links.strategy.version !== null && ` · v${entry.links.strategy.version}`}
                </dd>
              </>
            )}
            {entry.links.exchange && (
              <>
                <dt>Compte</dt>
                <dd>
                  {entry.links.exchange.exchange === "simulator"
                    ? "Simulateur"
                    : entry.links.exchange.exchange}
                  {" · compte "}
                  {MODE_WORDS[entry.links.exchange.accountMode]}
                  {entry.links.exchange.orderIds.length > 0 &&
                    ` · ${counted(entry.links.exchange.orderIds.length, "ordre")}`}
                </dd>
              </>
            )}
            {entry.links.importId && (
              <>
                <dt>Import</dt>
                <dd>
                  {entry.modifiedAfterImport
                    ? "Modifiée depuis son import : l'import ne s'annule plus en un clic."
                    : "Fait partie d'un import, annulable en un clic tant qu'aucune de ses entrées n'est modifiée."}
                  {props.onOpenImports && (
                    <>
                      {" "}
                      <button
                        type="button"
                        className="journal-link"
                        onClick={() => props.onOpenImports?.()}
                      >
                        Voir les imports
                      </button>
                    </>
                  )}
                </dd>
              </>
            )}
            {entry.links.aiReason && (
              <>
                <dt>Raison donnée par l'IA</dt>
                <dd>« {entry.links.aiReason} »</dd>
              </>
            )}
          </dl>
        )}
        {!entry && props.usable.length > 1 && (
          <div className="journal-editor__field">
            <label>
              Modèle
              <select
                aria-label="Modèle"
                value={template.id}
                onChange={(e) => {
                  if (dirty && !window.confirm("Changer de modèle vide le formulaire. Continuer ?"))
                    return;
                  props.onSwitchTemplate(e.target.value);
                }}
              >
                {props.usable.map((t) => (
                  <option key={t.id} value={t.id}>
                    {t.name}
                  </option>
                ))}
              </select>
            </label>
            <span className="journal-muted">Ses champs, dans sa dernière version.</span>
          </div>
        )}
        <label className="journal-editor__field">
          <span>
            Date et heure <span className="journal-muted">· obligatoire</span>
          </span>
          <input
            type="datetime-local"
            aria-label="Date et heure"
            data-path="eventMs"
            step={60}
            disabled={trashed}
            value={state.eventMs === null ? "" : localInput(state.eventMs)}
            aria-invalid={placed("eventMs").length > 0}
            onChange={(e) => setState((s) => ({ ...s, eventMs: readLocalInput(e.target.value) }))}
          />
          <span className="journal-muted">
            Le moment du trade ou de l'événement, distinct du moment où tu l'écris.
          </span>
          {placed("eventMs").map((p) => (
            <span key={p.message} className="journal-problem">
              {p.message}
            </span>
          ))}
        </label>
        {live.map((f) => (
          <div key={f.id} className="journal-editor__field">
            <span className="journal-editor__label">
              {latestLabel(f)}
              {f.required && <span className="journal-muted"> · obligatoire</span>}
              {asked.includes(f.id) && state.values[f.id] === undefined && (
                <span className="journal-mark">demandé par l'agent</span>
              )}
              {toConfirm.includes(f.id) && (
                <>
                  {" "}
                  <span className="journal-mark" title="Lu sur la capture par l'agent : vérifie-le">
                    à confirmer
                  </span>
                  <button
                    type="button"
                    onClick={() => setToConfirm((c) => c.filter((id) => id !== f.id))}
                  >
                    Confirmer
                  </button>
                </>
              )}
            </span>
            <ValueInput
              field={f}
              overview={overview}
              value={state.values[f.id]}
              figures={figures}
              readOnly={trashed}
              label={latestLabel(f)}
              strategies={props.strategies}
              invalid={placed(`values.${f.id}`).length > 0}
              onProblem={(p) =>
                setLocalProblems((lp) => {
                  const next = { ...lp };
                  if (p) next[`values.${f.id}`] = p;
                  else delete next[`values.${f.id}`];
                  return next;
                })
              }
              onValue={(v) => setValue(f, v)}
              register={(take) => {
                if (take) pasteTargets.current.set(f.id, take);
              }}
              onFocusWithin={() => {
                focused.current = f.id;
              }}
            />
            {asked.includes(f.id) && state.values[f.id] === undefined && (
              <span className="journal-muted">
                L'agent ne devine pas cette valeur : donne-la, ou laisse-la vide.
              </span>
            )}
            {f.help && <span className="journal-muted">{f.help}</span>}
            {f.type === "computed" && !f.help && (
              <span className="journal-muted">
                Calculé par le code, à partir des autres champs.
              </span>
            )}
            {[
              ...placed(`values.${f.id}`),
              ...(localProblems[`values.${f.id}`]
                ? [{ path: "", message: localProblems[`values.${f.id}`] as string }]
                : []),
            ]
              .filter((p, i, all) => all.findIndex((q) => q.message === p.message) === i)
              .map((p) => (
                <span key={p.message} className="journal-problem">
                  {p.message}
                </span>
              ))}
          </div>
        ))}
        {(!hasStrategyField || entry?.links.strategy) && (
          <div className="journal-editor__field">
            <span className="journal-editor__label">Stratégie liée</span>
            <StrategyPicker
              value={state.strategy}
              strategies={props.strategies}
              disabled={trashed}
              onChange={(strategy) => setState((s) => ({ ...s, strategy }))}
            />
            <span className="journal-muted">
              L'entrée apparaît dans l'onglet « Journal » de cette stratégie.
            </span>
            {placed("links").map((p) => (
              <span key={p.message} className="journal-problem">
                {p.message}
              </span>
            ))}
          </div>
        )}
        <div className="journal-editor__field">
          <span className="journal-editor__label">Étiquettes</span>
          <p className="journal-tags">
            {state.tags.map((t) => (
              <span key={t} className="journal-chip">
                #{t}
                {!trashed && (
                  <button
                    type="button"
                    aria-label={`Retirer l'étiquette ${t}`}
                    onClick={() => setState((s) => ({ ...s, tags: s.tags.filter((x) => x !== t) }))}
                  >
                    ×
                  </button>
                )}
              </span>
            ))}
          </p>
          <input
            aria-label="Nouvelle étiquette"
            data-path="tags"
            value={tagText}
            disabled={trashed || state.tags.length >= maxTags}
            placeholder={
              state.tags.length >= maxTags
                ? `${maxTags} étiquettes au plus`
                : "hésitation, news… puis Entrée"
            }
            onChange={(e) => setTagText(e.target.value)}
            onBlur={commitTags}
            onKeyDown={(e) => {
              if ((e.key === "Enter" && !e.ctrlKey && !e.metaKey) || e.key === ",") {
                e.preventDefault();
                commitTags();
              } else if (e.key === "Backspace" && tagText === "" && state.tags.length > 0) {
                setState((s) => ({ ...s, tags: s.tags.slice(0, -1) }));
              }
            }}
          />
          <span className="journal-muted">
            Pour ce qui ne mérite pas une catégorie. Entrée ajoute l'étiquette.
          </span>
          {placed("tags").map((p) => (
            <span key={p.message} className="journal-problem">
              {p.message}
            </span>
          ))}
        </div>
        {state.attachments.length > 0 && (
          <div className="journal-editor__field">
            <span className="journal-editor__label">Captures jointes</span>
            <span className="journal-muted">
              Les captures de la saisie rapide, jointes à l'entrée.
            </span>
            <CapturesField
              label="Captures jointes"
              ids={state.attachments}
              max={overview.limits.maxAttachments ?? 20}
              maxBytes={overview.limits.maxCaptureBytes ?? 8 * 1024 * 1024}
              readOnly={trashed}
              onChange={(attachments) => setState((s) => ({ ...s, attachments }))}
              register={(take) => {
                if (take) pasteTargets.current.set("attachments", take);
              }}
              onFocusWithin={() => {
                focused.current = "attachments";
              }}
            />
          </div>
        )}
        {(version.isTrade ||
          computeError ||
          (figures && Object.values(figures).some((v) => v !== null))) && (
          <section className="journal-figures" aria-label="Calculé par le code">
            <h3>Calculé par le code</h3>
            {computeError ? (
              <p role="alert">Calcul indisponible : {computeError}</p>
            ) : (
              <dl>
                <dt>R avant frais</dt>
                <dd>{entryR(figures?.r ?? null)}</dd>
                <dt>R après frais</dt>
                <dd>{entryR(figures?.rNet ?? null)}</dd>
                <dt>Résultat</dt>
                <dd>{resultPct(figures?.resultPct ?? null)}</dd>
                <dt>Durée</dt>
                <dd>{duration(figures?.durationMs ?? null)}</dd>
              </dl>
            )}
            {version.isTrade && figures && figures.r === null && !computeError && (
              <p className="journal-muted">
                R vide : il faut le sens, l'entrée, le stop et la sortie, ou un résultat et un
                risque en devise. Les résumés en R l'excluent et le disent.
              </p>
            )}
          </section>
        )}
        {archivedWithValue.length > 0 && (
          <section>
            <h3>Champs archivés</h3>
            <p className="journal-muted">
              Retirés du modèle depuis : leurs valeurs restent, en lecture seule.
            </p>
            <dl>
              {archivedWithValue.map((f) => (
                <div key={f.id}>
                  <dt>{f.label}</dt>
                  <dd>{readOnlyText(f, state.values[f.id], entry?.labels[f.id])}</dd>
                </div>
              ))}
            </dl>
          </section>
        )}
        {unplaced.length > 0 && (
          <ul className="journal-problems">
            {unplaced.map((p) => (
              <li key={p.path + p.message}>{p.message}</li>
            ))}
          </ul>
        )}
        {error && (
          <p className="journal-problem" role="alert">
            {error}
          </p>
        )}
        {confirmPurge && entry && (
          <div className="journal-confirm" role="alertdialog" aria-label="Suppression définitive">
            <p>Supprimer définitivement cette entrée ? Elle ne pourra pas être restaurée.</p>
            <button
              type="button"
              disabled={running !== null}
              onClick={() =>
                void act(
                  "purge",
                  () => purgeEntry(apiClient, entry.id),
                  () => {
                    props.dirtyRef.current = false;
                    props.onClose();
                  },
                )
              }
            >
              {running === "purge" ? "Suppression…" : "Supprimer"}
            </button>
            <button
              type="button"
              disabled={running !== null}
              onClick={() => setConfirmPurge(false)}
            >
              Annuler
            </button>
          </div>
        )}
        {detail && (
          <HistoryList
            records={detail.history}
            refresh={props.refresh}
            fieldLabel={fieldLabel}
            mayLeave={() => !dirty || window.confirm(LEAVE_TEXT)}
            onUndone={() => {
              props.onReload();
              props.onReread("Modification annulée.");
            }}
          />
        )}
      </div>
    </Dialog>
  );
}

function readOnlyText(
  f: TemplateField,
  v: FieldValue | undefined,
  label: string | string[] | undefined,
): string {
  if (v === undefined) return "—";
  if (label !== undefined) return Array.isArray(label) ? label.join(", ") : label;
  if (typeof v === "number")
    return f.type === "datetime" ? `${dayMonthYear(v)} ${hourMinute(v)}` : numberText(v);
  if (typeof v === "boolean") return v ? "Oui" : "Non";
  if (typeof v === "string") return v;
  return "—";
}

const PLACEHOLDERS: Partial<Record<string, string>> = {
  fees: "Frais payés, en devise du compte",
  funding: "En devise : positif payé, négatif reçu",
  risk_amount: "Le risque du trade, en devise",
  pnl: "En devise : + gain, − perte",
  size: "Quantité",
};

interface ValueProps {
  readonly field: TemplateField;
  readonly overview: JournalOverview;
  readonly value: FieldValue | undefined;
  readonly figures: ComputedFigures | null;
  readonly readOnly: boolean;
  readonly label: string;
  readonly strategies: StrategyChoice[] | null;
  readonly invalid: boolean;
  readonly onValue: (v: FieldValue | null) => void;
  readonly onProblem: (problem: string | null) => void;
  readonly register: (take: ((files: File[]) => void) | null) => void;
  readonly onFocusWithin: () => void;
}

function ValueInput(p: ValueProps) {
  const { field: f, value, readOnly } = p;
  const path = `values.${f.id}`;
  switch (f.type) {
    case "text":
    case "longtext": {
      const max =
        f.type === "text"
          ? (p.overview.limits.maxTextChars ?? 200)
          : (p.overview.limits.maxLongtextChars ?? 20000);
      const common = {
        "aria-label": p.label,
        "data-path": path,
        "aria-invalid": p.invalid,
        maxLength: max,
        disabled: readOnly,
        value: typeof value === "string" ? value : "",
      };
      return f.type === "text" ? (
        <input
          {...common}
          onChange={(e) => p.onValue(e.target.value === "" ? null : e.target.value)}
        />
      ) : (
        <textarea
          {...common}
          rows={4}
          onChange={(e) => p.onValue(e.target.value === "" ? null : e.target.value)}
        />
      );
    }
    case "number":
    case "price":
    case "percent":
      return <NumberInput {...p} />;
    case "datetime":
      return (
        <input
          type="datetime-local"
          aria-label={p.label}
          data-path={path}
          disabled={readOnly}
          value={typeof value === "number" ? localInput(value) : ""}
          onChange={(e) => p.onValue(readLocalInput(e.target.value))}
        />
      );
    case "choice":
    case "multichoice":
      return <ChoiceInput {...p} />;
    case "boolean":
      return (
        <fieldset className="journal-group" aria-label={p.label}>
          {[true, false].map((b) => (
            <button
              key={String(b)}
              type="button"
              disabled={readOnly}
              aria-pressed={value === b}
              onClick={() => p.onValue(value === b ? null : b)}
            >
              {b ? "Oui" : "Non"}
            </button>
          ))}
        </fieldset>
      );
    case "rating":
      return (
        <fieldset className="journal-group" aria-label={p.label}>
          {[1, 2, 3, 4, 5].map((n) => (
            <button
              key={n}
              type="button"
              disabled={readOnly}
              aria-label={`${n} sur 5`}
              aria-pressed={value === n}
              onClick={() => p.onValue(value === n ? null : n)}
            >
              {"★".repeat(n)}
            </button>
          ))}
        </fieldset>
      );
    case "strategy":
      return (
        <StrategyPicker
          value={
            typeof value === "object" && !Array.isArray(value) ? (value as StrategyLink) : null
          }
          strategies={p.strategies}
          disabled={readOnly}
          onChange={(v) => p.onValue(v)}
        />
      );
    case "image":
      return (
        <CapturesField
          label={p.label}
          ids={Array.isArray(value) ? value : []}
          max={p.overview.limits.maxImages ?? 10}
          maxBytes={p.overview.limits.maxCaptureBytes ?? 8 * 1024 * 1024}
          readOnly={readOnly}
          onChange={(ids) => p.onValue(ids)}
          register={p.register}
          onFocusWithin={p.onFocusWithin}
        />
      );
    case "computed": {
      const v =
        f.formula === "r"
          ? entryR(p.figures?.r ?? null)
          : f.formula === "r_net"
            ? entryR(p.figures?.rNet ?? null)
            : f.formula === "result_pct"
              ? resultPct(p.figures?.resultPct ?? null)
              : duration(p.figures?.durationMs ?? null);
      return <output aria-label={p.label}>{p.figures ? v : "—"}</output>;
    }
  }
}

function NumberInput(p: ValueProps) {
  const { field: f, value } = p;
  const [text, setText] = useState(typeof value === "number" ? numberText(value) : "");
  const [left, setLeft] = useState(false);
  const [bad, setBad] = useState(false);
  const placeholder =
    (f.role && PLACEHOLDERS[f.role]) ??
    (f.type === "price" ? "ex. 3 120,5" : f.type === "percent" ? "ex. 1,5" : undefined);
  const { onProblem } = p;
  const report = useCallback((problem: string | null) => onProblem(problem), [onProblem]);
  return (
    <span className="journal-number">
      <input
        inputMode="decimal"
        aria-label={p.label}
        data-path={`values.${f.id}`}
        aria-invalid={p.invalid || (left && bad)}
        disabled={p.readOnly}
        placeholder={placeholder}
        value={text}
        onBlur={() => setLeft(true)}
        onChange={(e) => {
          setText(e.target.value);
          const t = e.target.value.trim();
          if (t === "") {
            setBad(false);
            report(null);
            p.onValue(null);
            return;
          }
          const n = readDecimalInput(t);
          setBad(n === null);
          report(n === null ? "Nombre attendu : 3 120,5 ou 3120.5." : null);
          p.onValue(n);
        }}
      />
      {f.type === "percent" && <span aria-hidden="true"> %</span>}
    </span>
  );
}

function ChoiceInput(p: ValueProps) {
  const { field: f, value, overview } = p;
  const category = f.categoryId ? overview.categories.find((c) => c.id === f.categoryId) : null;
  const chosen = Array.isArray(value) ? value : typeof value === "string" ? [value] : [];
  const items = category
    ? category.values
        .filter((v) => !v.archived || chosen.includes(v.id))
        .map((v) => ({ id: v.id, label: v.label, archived: v.archived, color: v.color }))
    : (f.options ?? []).map((o) => ({ id: o.id, label: o.label, archived: false, color: null }));
  const [adding, setAdding] = useState<string | null>(null);
  const [addBusy, setAddBusy] = useState(false);
  const [addError, setAddError] = useState<string | null>(null);
  const multi = f.type === "multichoice";
  const press = (id: string) => {
    if (multi) p.onValue(chosen.includes(id) ? chosen.filter((x) => x !== id) : [...chosen, id]);
    else p.onValue(chosen.includes(id) ? null : id);
  };
  const add = async () => {
    if (!category || !adding?.trim()) return;
    setAddBusy(true);
    try {
      const made = await addCategoryValue(apiClient, category.id, adding.trim(), "sun");
      const v = made.values.find((x) => x.label.toLowerCase() === adding.trim().toLowerCase());
      if (v) p.onValue(multi ? [...chosen, v.id] : v.id);
      setAdding(null);
    } catch (e) {
      setAddError(errorText(e));
    } finally {
      setAddBusy(false);
    }
  };
  return (
    <div>
      {items.length === 0 ? (
        <p className="journal-muted">
          {category
            ? "Cette catégorie n'a encore aucune valeur : ajoute la tienne ci-dessous."
            : "Ce champ n'a aucune option."}
        </p>
      ) : !multi && items.length > 10 ? (
        <select
          aria-label={p.label}
          disabled={p.readOnly}
          value={chosen[0] ?? ""}
          onChange={(e) => p.onValue(e.target.value || null)}
        >
          <option value="">—</option>
          {items.map((i) => (
            <option key={i.id} value={i.id}>
              {i.label}
              {i.archived ? " (archivée)" : ""}
            </option>
          ))}
        </select>
      ) : (
        <fieldset className="journal-group journal-choices" aria-label={p.label}>
          {items.map((i) => (
            <button
              key={i.id}
              type="button"
              disabled={p.readOnly}
              aria-pressed={chosen.includes(i.id)}
              onClick={() => press(i.id)}
            >
              {i.color && (
                <span className={`journal-swatch journal-swatch--${i.color}`} aria-hidden="true" />
              )}
              {i.label}
              {i.archived ? " · archivée" : ""}
            </button>
          ))}
        </fieldset>
      )}
      {category &&
        !category.archived &&
        !p.readOnly &&
        (adding === null ? (
          <button type="button" className="journal-link" onClick={() => setAdding("")}>
            + Ajouter une valeur à « {category.name} »
          </button>
        ) : (
          <span>
            <input
              aria-label={`Nouvelle valeur de ${category.name}`}
              value={adding}
              maxLength={80}
              placeholder="ta valeur, en couleur Soleil"
              onChange={(e) => setAdding(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !e.ctrlKey) {
                  e.preventDefault();
                  void add();
                }
              }}
            />
            <button type="button" disabled={addBusy} onClick={() => void add()}>
              {addBusy ? "Ajout…" : "Ajouter"}
            </button>
            <button type="button" onClick={() => setAdding(null)}>
              Annuler
            </button>
            <span className="journal-muted">
              Ajoutée à la catégorie tout de suite (soleil, à changer dans Catégories).
            </span>
            {addError && <span role="alert">{addError}</span>}
          </span>
        ))}
    </div>
  );
}

function StrategyPicker({
  value,
  strategies,
  disabled,
  onChange,
}: {
  value: StrategyLink | null;
  strategies: StrategyChoice[] | null;
  disabled: boolean;
  onChange: (v: StrategyLink | null) => void;
}) {
  const listed = strategies ?? [];
  const known = listed.find((s) => s.strategyId === value?.strategyId);
  const latest = known?.latestVersion ?? value?.version ?? 0;
  const chosen = value?.strategyId ?? null;
  const [versions, setVersions] = useState<{ id: string; list: VersionInfo[] } | null>(null);
  useEffect(() => {
    if (!chosen) return;
    const controller = new AbortController();
    readStrategy(apiClient, chosen, controller.signal).then(
      (d) =>
        setVersions({ id: chosen, list: [...d.versions].sort((a, b) => a.version - b.version) }),
      () => {},
    );
    return () => controller.abort();
  }, [chosen]);
  // Until the strategy's versions arrive, versions 1 to the latest are offered.
  const offered =
    versions && versions.id === chosen
      ? versions.list.map((v) => ({
          version: v.version,
          text: `v${v.version}${v.lockedAt !== null ? " · verrouillée" : ""}${v.changeNote ? ` · ${v.changeNote.slice(0, 60)}` : ""}`,
        }))
      : Array.from({ length: latest }, (_, i) => ({ version: i + 1, text: `v${i + 1}` }));
  return (
    <span className="journal-strategy">
      <select
        aria-label="Stratégie"
        disabled={disabled}
        value={value?.strategyId ?? ""}
        onChange={(e) =>
          onChange(e.target.value ? { strategyId: e.target.value, version: null } : null)
        }
      >
        <option value="">Aucune stratégie</option>
        {listed.map((s) => (
          <option key={s.strategyId} value={s.strategyId}>
            {s.name}
          </option>
        ))}
        {value && !known && (
          <option value={value.strategyId}>Stratégie retirée de la bibliothèque</option>
        )}
      </select>
      {value && (
        <select
          aria-label="Version de la stratégie"
          disabled={disabled}
          value={value.version ?? ""}
          onChange={(e) =>
            onChange({ ...value, version: e.target.value ? Number(e.target.value) : null })
          }
        >
          <option value="">Version inconnue</option>
          {offered.map((v) => (
            <option key={v.version} value={v.version}>
              {v.text}
            </option>
          ))}
        </select>
      )}
      {strategies === null && (
        <span className="journal-muted">
          La bibliothèque des stratégies ne répond pas : le lien garde la stratégie choisie.
        </span>
      )}
    </span>
  );
}
