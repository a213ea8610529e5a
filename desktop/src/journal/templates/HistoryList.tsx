import { useEffect, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { dayMonthYear, hourMinute } from "../../kit/formats/dayTime";
import { type HistoryAction, type HistoryRecord, readHistory, undoHistory } from "./shapeCalls";

const ACTION_LABELS: Record<HistoryAction, string> = {
  create: "Création",
  update: "Modification",
  delete: "Mise à la corbeille",
  restore: "Restauration",
  purge: "Suppression définitive",
  version: "Nouvelle version",
  rename: "Renommage",
  merge: "Fusion",
  archive: "Archivage",
  import: "Import",
  undo: "Annulation",
};

const PATH_LABELS: Record<string, string> = {
  eventMs: "date",
  tags: "étiquettes",
  status: "statut",
  attachments: "captures",
  "links.strategy": "stratégie liée",
  name: "nom",
  fields: "champs",
  cardFields: "champs de la carte",
  values: "valeurs",
  archived: "archivage",
};

/** The changed parts of a record, each once: a value's path names its field. */
export function changedParts(
  record: Pick<HistoryRecord, "changes">,
  fieldLabel: (fieldId: string) => string | null,
): string {
  const parts: string[] = [];
  for (const c of record.changes) {
    const part = c.path.startsWith("values.")
      ? (fieldLabel(c.path.slice(7)) ?? "champ retiré")
      : (PATH_LABELS[c.path] ?? PATH_LABELS[c.path.split(".")[0] ?? ""] ?? c.path);
    if (!parts.includes(part)) parts.push(part);
  }
  return parts.join(", ");
}

interface Props {
  /** Records given with their target (an entry), else read for `target` ("kind:id"). */
  readonly records?: HistoryRecord[];
  readonly target?: string;
  readonly refresh: number;
  readonly fieldLabel?: (fieldId: string) => string | null;
  /** Asks an open dirty form whether it may be left; false keeps it. */
  readonly mayLeave?: () => boolean;
  readonly onUndone: () => void;
  readonly heading?: string;
}

/** A journal object's history, newest last as the service gives it, with undo. */
export function HistoryList({
  records,
  target,
  refresh,
  fieldLabel = () => null,
  mayLeave = () => true,
  onUndone,
  heading = "Historique",
}: Props) {
  const [loaded, setLoaded] = useState<HistoryRecord[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [refusals, setRefusals] = useState<Record<string, string>>({});
  const [again, setAgain] = useState(0);

  // biome-ignore lint/correctness/useExhaustiveDependencies: every refresh and undo reads the history again
  useEffect(() => {
    if (records || !target) return;
    const controller = new AbortController();
    setLoadError(null);
    readHistory(apiClient, { target }, controller.signal).then(setLoaded, (error) => {
      if (!controller.signal.aborted) setLoadError(errorText(error));
    });
    return () => controller.abort();
  }, [records, target, refresh, again]);

  const shown = records ?? loaded;
  const undo = async (record: HistoryRecord) => {
    if (!mayLeave()) return;
    setBusy(record.id);
    try {
      await undoHistory(apiClient, record.id);
      setRefusals((r) => ({ ...r, [record.id]: "" }));
      setAgain((n) => n + 1);
      onUndone();
    } catch (error) {
      setRefusals((r) => ({ ...r, [record.id]: errorText(error) }));
    } finally {
      setBusy(null);
    }
  };

  return (
    <section className="journal-history" aria-label={heading}>
      <h3>{heading}</h3>
      {loadError ? (
        <p role="alert">{loadError}</p>
      ) : !shown ? (
        <p>Lecture de l'historique…</p>
      ) : shown.length === 0 ? (
        <p>Aucune modification pour l'instant.</p>
      ) : (
        <ol>
          {shown.map((r) => {
            const parts = changedParts(r, fieldLabel);
            return (
              <li key={r.id} className="journal-history__record">
                <p className="journal-history__head">
                  {r.label} · {dayMonthYear(r.atMs)} {hourMinute(r.atMs)} ·{" "}
                  {ACTION_LABELS[r.action]}
                  {r.undoneBy && <span className="journal-mark"> Annulée</span>}
                </p>
                <p>{r.summary}</p>
                {parts && <p className="journal-history__parts">Changé : {parts}</p>}
                {r.undoable && !r.undoneBy && (
                  <button type="button" disabled={busy !== null} onClick={() => void undo(r)}>
                    {busy === r.id
                      ? "Annulation…"
                      : r.batchId
                        ? "Annuler avec tout son lot"
                        : "Annuler"}
                  </button>
                )}
                {refusals[r.id] && <p role="alert">{refusals[r.id]}</p>}
              </li>
            );
          })}
        </ol>
      )}
    </section>
  );
}
