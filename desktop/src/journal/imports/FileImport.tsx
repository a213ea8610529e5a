import { useCallback, useEffect, useRef, useState } from "react";
import { ApiError } from "../../foundation/apiError";
import { errorText } from "../../foundation/errorText";
import { isPlainObject } from "../../foundation/readers";
import { apiClient } from "../../foundation/service";
import { byteSize } from "../../kit/formats/byteSize";
import { dayMonthYear } from "../../kit/formats/dayTime";
import { ProgressPanel } from "../../kit/ProgressPanel";
import { usePoll } from "../../kit/poller";
import { counted } from "../journalFigures";
import type { JournalOverview } from "../journalRecords";
import { dateTimeText } from "./checkValues";
import {
  checkPlan,
  commitFile,
  deleteFile,
  importLibraryFile,
  readDocument,
  readFiles,
  readLibrary,
  rereadFile,
  undoImport,
  uploadImportFile,
} from "./importCalls";
import { saveImportDrafts } from "./importDrafts";
import {
  documentWords,
  doneLine,
  limitsLine,
  mapsSomething,
  refusedBeforeSending,
  startingPlan,
  usableTemplates,
} from "./importPlan";
import {
  type CommitResult,
  checkOf,
  type ImportCheck,
  type ImportFile,
  type ImportPlan,
} from "./importRecords";
import { type FileChoice, type Issue, MappingForm, NewValues, Problems } from "./MappingForm";

type Flow =
  | { kind: "source" }
  | { kind: "reading"; name: string; startedAt: number }
  | { kind: "document"; file: ImportFile }
  | { kind: "agent"; file: ImportFile; startedAt: number }
  | { kind: "map"; file: ImportFile }
  | { kind: "importing"; file: ImportFile; ready: number; startedAt: number }
  | { kind: "done"; file: ImportFile; result: CommitResult; settled: string | null };

const CHECK_DELAY_MS = 500;

function issuesOf(error: unknown): Issue[] {
  if (!(error instanceof ApiError) || error.status !== 422 || !isPlainObject(error.body)) return [];
  const list = error.body.issues;
  if (!Array.isArray(list)) return [];
  return list.flatMap((i) =>
    isPlainObject(i) && typeof i.path === "string" && typeof i.message === "string"
      ? [{ path: i.path, message: i.message }]
      : [],
  );
}

const isAbort = (error: unknown) => error instanceof DOMException && error.name === "AbortError";

type Props = {
  overview: JournalOverview;
  refresh: number;
  timeZone: string;
  onReload: () => void;
  onShowImported: () => void;
};

/** The file import flow: choose or drop a file, map its columns, see the check, import, undo. */
export function FileImport({ overview, refresh, timeZone, onReload, onShowImported }: Props) {
  const [flow, setFlow] = useState<Flow>({ kind: "source" });
  const [error, setError] = useState<string | null>(null);
  const [plan, setPlanState] = useState<ImportPlan | null>(null);
  const [check, setCheck] = useState<ImportCheck | null>(null);
  const [checkRevision, setCheckRevision] = useState<number | null>(null);
  const [latestRevision, setLatestRevision] = useState(0);
  const [checking, setChecking] = useState(false);
  const [issues, setIssues] = useState<Issue[]>([]);
  const [busy, setBusy] = useState<"save" | "undo" | null>(null);
  const revision = useRef(0);
  const inFlight = useRef<AbortController | null>(null);
  const picker = useRef<HTMLInputElement>(null);

  const filesRead = usePoll(`journal-import-files:${refresh}`, {
    read: (s) => readFiles(apiClient, s),
    next: () => null,
  });
  const libraryRead = usePoll(`journal-import-library:${refresh}`, {
    read: (s) => readLibrary(apiClient, s),
    next: () => null,
  });
  const limits = filesRead.value?.limits ?? null;
  const templates = overview.templates;

  const setPlan = useCallback((next: ImportPlan | null) => setPlanState(next), []);

  // A file answer: a document not read yet waits for the agent; a table goes to the mapping.
  const open = useCallback(
    async (file: ImportFile, firstOpening: boolean) => {
      revision.current = Math.max(revision.current, file.revision);
      setLatestRevision(revision.current);
      setCheck(null);
      setCheckRevision(null);
      setIssues([]);
      if (file.kind === "document" && !file.document?.read) {
        setFlow({ kind: "document", file });
        return;
      }
      let shown = file;
      let start = startingPlan(file, templates, timeZone, firstOpening);
      if (start && file.targets.length === 0) {
        shown = await rereadFile(apiClient, file.id, {
          templateId: start.templateId,
          sheet: start.sheet,
          headerRow: start.headerRow,
        });
        if (!(firstOpening && file.plan)) start = startingPlan(shown, templates, timeZone, false);
      }
      setPlan(start);
      setFlow({ kind: "map", file: shown });
    },
    [templates, timeZone, setPlan],
  );

  const reading = async (name: string, read: () => Promise<ImportFile>) => {
    setError(null);
    setFlow({ kind: "reading", name, startedAt: Date.now() });
    try {
      await open(await read(), true);
    } catch (e) {
      setError(errorText(e));
      setFlow({ kind: "source" });
    }
  };

  const choose = (file: File | undefined) => {
    if (!file) return;
    const refused = refusedBeforeSending(file, limits);
    if (refused) {
      setError(refused);
      return;
    }
    void reading(file.name, () => uploadImportFile(apiClient, file, file.name));
  };

  // The check: 500 ms after the last change, the plan goes with a new revision; only the answer
  // to the newest revision counts, and the import names that revision.
  useEffect(() => {
    if (flow.kind !== "map" || !plan) return;
    inFlight.current?.abort();
    if (!mapsSomething(plan)) {
      setCheck(null);
      setCheckRevision(null);
      setChecking(false);
      return;
    }
    const fileId = flow.file.id;
    const timer = setTimeout(() => {
      const mine = ++revision.current;
      setLatestRevision(mine);
      const controller = new AbortController();
      inFlight.current = controller;
      setChecking(true);
      checkPlan(apiClient, fileId, plan, mine, controller.signal).then(
        (answer) => {
          if (mine !== revision.current) return;
          setCheck(checkOf(answer));
          setCheckRevision(mine);
          setIssues([]);
          setError(null);
          setChecking(false);
        },
        (e) => {
          if (isAbort(e) || mine !== revision.current) return;
          setChecking(false);
          const placed = issuesOf(e);
          setIssues(placed);
          setError(placed.length > 0 ? null : errorText(e));
        },
      );
    }, CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [flow, plan]);

  useEffect(() => () => inFlight.current?.abort(), []);

  const rechoose = async (file: ImportFile, choice: FileChoice) => {
    if (!plan) return;
    setError(null);
    try {
      const answer = await rereadFile(apiClient, file.id, {
        templateId: choice.templateId ?? plan.templateId,
        sheet: choice.sheet ?? plan.sheet,
        headerRow: choice.sheet !== undefined ? null : (choice.headerRow ?? plan.headerRow),
      });
      setPlan(startingPlan(answer, templates, timeZone, false, plan));
      setCheck(null);
      setFlow({ kind: "map", file: answer });
    } catch (e) {
      setError(errorText(e));
    }
  };

  const abandon = async (file: ImportFile) => {
    inFlight.current?.abort();
    try {
      await deleteFile(apiClient, file.id);
    } catch {
      // The file expires on its own; the user asked to leave it.
    }
    setPlan(null);
    setCheck(null);
    setFlow({ kind: "source" });
    void filesRead.refresh();
  };

  const commit = async (file: ImportFile) => {
    if (!check || checkRevision === null) return;
    setError(null);
    setFlow({ kind: "importing", file, ready: check.ready, startedAt: Date.now() });
    try {
      const result = await commitFile(apiClient, file.id, checkRevision);
      onReload();
      setFlow({ kind: "done", file, result, settled: null });
    } catch (e) {
      setError(errorText(e));
      setFlow({ kind: "map", file });
    }
  };

  const canImport =
    flow.kind === "map" &&
    check !== null &&
    checkRevision === latestRevision &&
    !checking &&
    check.ready > 0;

  return (
    <div className="imports-flow">
      {error && (
        <p className="imports-error" role="alert">
          {error}
        </p>
      )}
      {flow.kind === "source" && (
        <>
          {/* biome-ignore lint/a11y/noStaticElementInteractions: the drop zone is the button's surroundings; the button is the keyboard's way */}
          <div
            className="imports-drop"
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e) => {
              e.preventDefault();
              choose(e.dataTransfer.files[0]);
            }}
          >
            <span>Glisse ici ton journal, quel que soit son format, ou choisis-le.</span>
            <button type="button" onClick={() => picker.current?.click()}>
              Choisir un fichier
            </button>
            <input
              ref={picker}
              type="file"
              className="visually-hidden"
              tabIndex={-1}
              aria-label="Fichier à importer"
              accept={limits?.accept.join(",")}
              onChange={(e) => {
                choose(e.target.files?.[0]);
                e.target.value = "";
              }}
            />
          </div>
          <p className="imports-muted">
            Un tableur ou un tableau (CSV, Excel, ODS, TSV, JSON, page HTML) est lu par le code ; un
            document (PDF, capture, Word, texte) est lu par l'agent, sur un clic, qui en fait un
            tableau que tu vérifies.
            {limits && ` ${limitsLine(limits)}`}
          </p>
          {(filesRead.value?.files.length ?? 0) > 0 && (
            <section>
              <h4>Envoyés, pas encore importés</h4>
              <ul className="imports-list">
                {filesRead.value?.files.map((f) => (
                  <li key={f.id}>
                    <span>
                      {f.name} · envoyé le {dayMonthYear(f.createdMs)} · attend jusqu'au{" "}
                      {dateTimeText(f.expiresMs)}
                    </span>
                    <button
                      type="button"
                      onClick={() => void reading(f.name, () => rereadFile(apiClient, f.id))}
                    >
                      Reprendre
                    </button>
                    <button
                      type="button"
                      onClick={() =>
                        void deleteFile(apiClient, f.id).then(
                          () => filesRead.refresh(),
                          () => undefined,
                        )
                      }
                    >
                      Abandonner
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          )}
          <section>
            <h4>Depuis la bibliothèque des stratégies</h4>
            <p className="imports-muted">
              Un fichier déposé dans une stratégie s'importe sans être modifié : un tableau par le
              code, un document par l'agent.
            </p>
            <LibraryList
              files={libraryRead.value ?? []}
              onImport={(f) =>
                void reading(f.name, () => importLibraryFile(apiClient, f.strategyId, f.fileId))
              }
            />
          </section>
        </>
      )}
      {flow.kind === "reading" && (
        <ProgressPanel
          title={`Lecture de « ${flow.name} »`}
          phase="Lecture du fichier par le code…"
          startedAt={flow.startedAt}
        />
      )}
      {flow.kind === "document" && flow.file.document && (
        <div className="imports-document">
          <p>
            <strong>{flow.file.name}</strong>
            {flow.file.source.kind === "library" && " · de la bibliothèque, non modifié"}
          </p>
          <p>
            Ce fichier est {documentWords(flow.file.document.kind, flow.file.document.pages)}, pas
            un tableau : le code ne le lit pas seul. L'agent peut le lire et en faire un tableau,
            une ligne par trade ou par entrée, chaque valeur recopiée telle que le document l'écrit.
            Tu vérifies ensuite la correspondance et l'aperçu, comme pour un tableur ; les entrées
            arrivent en brouillon, leurs chiffres (R, résultat) calculés par le code.
          </p>
          <p>
            {flow.file.document.kind === "image"
              ? "Une image n'a pas de texte que ce moteur lise : l'agent simulé n'y verra rien."
              : "Chaque valeur que l'agent écrit est cherchée dans le texte du document : celles qu'il ne contient pas restent vides."}
          </p>
          <p className="imports-muted">
            Ici, l'agent est simulé par le moteur de Tavro sur ce poste : le document ne part nulle
            part.
          </p>
          <button
            type="button"
            onClick={async () => {
              const file = flow.file;
              setError(null);
              setFlow({ kind: "agent", file, startedAt: Date.now() });
              try {
                await open(await readDocument(apiClient, file.id), false);
              } catch (e) {
                setError(errorText(e));
                setFlow({ kind: "document", file });
              }
            }}
          >
            Lire avec l'agent
          </button>
          <button type="button" onClick={() => void abandon(flow.file)}>
            Abandonner ce fichier
          </button>
        </div>
      )}
      {flow.kind === "agent" && (
        <ProgressPanel
          title={`L'agent lit « ${flow.file.name} »`}
          phase="Lecture du document par l'agent…"
          step="Il en fait un tableau, une ligne par trade ou par entrée, chaque valeur recopiée telle que le document l'écrit."
          startedAt={flow.startedAt}
        />
      )}
      {flow.kind === "map" &&
        (usableTemplates(templates).length === 0 || !plan ? (
          <div>
            <p>Crée d'abord un modèle d'entrée : un import remplit les champs d'un modèle.</p>
            <button type="button" onClick={() => void abandon(flow.file)}>
              Abandonner ce fichier
            </button>
          </div>
        ) : (
          <>
            <MappingForm
              file={flow.file}
              plan={plan}
              templates={templates}
              categories={overview.categories}
              check={check}
              checking={checking}
              issues={issues}
              onPlan={setPlan}
              onChoice={(c) => void rechoose(flow.file, c)}
              onAbandon={() => void abandon(flow.file)}
            />
            <div className="imports-commit">
              <button
                type="button"
                className="imports-primary"
                disabled={!canImport}
                onClick={() => void commit(flow.file)}
              >
                {check
                  ? `Importer ${counted(check.ready, "entrée")} en brouillon`
                  : "Importer en brouillon"}
              </button>
              <p className="imports-muted">
                Des brouillons, à relire avant de les enregistrer ; une ligne à problème est sautée
                et dite, jamais à moitié créée. L'import s'annule en un clic tant qu'aucune de ses
                entrées n'est modifiée.
              </p>
            </div>
          </>
        ))}
      {flow.kind === "importing" && (
        <ProgressPanel
          title={`Import de « ${flow.file.name} »`}
          phase="Création des brouillons…"
          step={`${counted(flow.ready, "entrée")} en une transaction : elles arrivent toutes ensemble, ou aucune.`}
          startedAt={flow.startedAt}
        />
      )}
      {flow.kind === "done" && (
        <div className="imports-done" role="status">
          <p>
            {doneLine(
              flow.result.created,
              flow.result.skipped,
              flow.file.name,
              dayMonthYear(flow.result.import.createdMs),
            )}
          </p>
          <NewValues values={flow.result.newValues} categories={overview.categories} />
          <Problems problems={flow.result.problems} count={flow.result.problemCount} />
          {flow.settled && <p>{flow.settled}</p>}
          <div className="imports-actions">
            <button type="button" onClick={onShowImported}>
              Voir les entrées importées
            </button>
            {!flow.settled && (
              <>
                <button
                  type="button"
                  disabled={busy !== null}
                  onClick={async () => {
                    setBusy("save");
                    setError(null);
                    try {
                      const message = await saveImportDrafts(apiClient, flow.result.import.id);
                      setFlow({ ...flow, settled: message });
                      onReload();
                    } catch (e) {
                      setError(errorText(e));
                    } finally {
                      setBusy(null);
                    }
                  }}
                >
                  {busy === "save" ? "Enregistrement…" : "Enregistrer les brouillons"}
                </button>
                <button
                  type="button"
                  disabled={busy !== null}
                  onClick={async () => {
                    setBusy("undo");
                    setError(null);
                    try {
                      await undoImport(apiClient, flow.result.import.id);
                      setFlow({
                        ...flow,
                        settled:
                          "Import annulé : ses entrées et les valeurs qu'il avait ajoutées sont retirées.",
                      });
                      onReload();
                    } catch (e) {
                      setError(errorText(e));
                    } finally {
                      setBusy(null);
                    }
                  }}
                >
                  {busy === "undo" ? "Annulation…" : "Annuler l'import"}
                </button>
              </>
            )}
            <button
              type="button"
              onClick={() => {
                setPlan(null);
                setCheck(null);
                setFlow({ kind: "source" });
              }}
            >
              Importer un autre fichier
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

function LibraryList({
  files,
  onImport,
}: {
  files: readonly {
    strategyId: string;
    strategyName: string;
    fileId: string;
    name: string;
    size: number;
    importable: boolean;
  }[];
  onImport: (f: { strategyId: string; fileId: string; name: string }) => void;
}) {
  const importable = files.filter((f) => f.importable);
  const others = files.filter((f) => !f.importable);
  if (files.length === 0) return <p>Aucun fichier dans la bibliothèque.</p>;
  return (
    <>
      <ul className="imports-list">
        {importable.map((f) => (
          <li key={f.fileId}>
            <span>
              {f.name} · {f.strategyName} · {byteSize(f.size)}
            </span>
            <button type="button" onClick={() => onImport(f)}>
              Importer
            </button>
          </li>
        ))}
      </ul>
      {others.length > 0 && (
        <p className="imports-muted">
          {counted(others.length, "autre fichier", "autres fichiers")} de la bibliothèque (
          {others
            .slice(0, 4)
            .map((f) => f.name)
            .join(", ")}
          {others.length > 4 ? ", …" : ""}) : une image, sans texte à lire ici.
        </p>
      )}
    </>
  );
}
