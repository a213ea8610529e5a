import { useEffect, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { dayMonthYear, hourMinute } from "../../kit/formats/dayTime";
import { restoreEntry } from "../journalCalls";
import { counted } from "../journalFigures";
import { purgeEntry, readTrash, type TrashedEntry } from "./entryCalls";

interface Props {
  readonly timeZone: string;
  readonly refresh: number;
  readonly onReload: () => void;
  readonly onOpenEntry: (id: string) => void;
}

/** The entries in the trash: each restores to its status of before, or goes for good. */
export function TrashPanel({ timeZone, refresh, onReload, onOpenEntry }: Props) {
  const [entries, setEntries] = useState<TrashedEntry[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [busy, setBusy] = useState<{ id: string; kind: "restore" | "purge" } | null>(null);
  const [asking, setAsking] = useState<string | null>(null);

  // biome-ignore lint/correctness/useExhaustiveDependencies: every refresh of the page reads the trash again
  useEffect(() => {
    const controller = new AbortController();
    readTrash(apiClient, timeZone, controller.signal).then(
      (list) => {
        setEntries(list);
        setError(null);
      },
      (e) => {
        if (!controller.signal.aborted) setError(errorText(e));
      },
    );
    return () => controller.abort();
  }, [timeZone, refresh]);

  const days = entries?.[0]?.purgeAfterDays ?? 30;
  const run = async (t: TrashedEntry, kind: "restore" | "purge") => {
    setBusy({ id: t.entry.id, kind });
    setError(null);
    try {
      if (kind === "restore") await restoreEntry(apiClient, t.entry.id);
      else await purgeEntry(apiClient, t.entry.id);
      setMessage(
        kind === "restore"
          ? `« ${t.entry.title} » est restaurée.`
          : `« ${t.entry.title} » est supprimée définitivement.`,
      );
      setAsking(null);
      onReload();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(null);
    }
  };

  return (
    <div className="journal-panel">
      <p>
        Une entrée mise à la corbeille y reste {counted(days, "jour")}, puis elle est supprimée
        définitivement, avec ses captures que plus rien n'utilise. Restaurée, elle retrouve son
        statut d'avant.
      </p>
      {message && (
        <p className="journal-notice" role="status">
          {message}
        </p>
      )}
      {error && <p role="alert">{error}</p>}
      {!entries ? (
        !error && <p>Lecture de la corbeille…</p>
      ) : entries.length === 0 ? (
        <p>La corbeille est vide.</p>
      ) : (
        <ul className="journal-rows">
          {entries.map((t) => (
            <li key={t.entry.id} className="journal-trash-row">
              <button
                type="button"
                className="journal-link"
                onClick={() => onOpenEntry(t.entry.id)}
              >
                {t.entry.title}
              </button>
              <span className="journal-muted">
                {dayMonthYear(t.entry.eventMs)} {hourMinute(t.entry.eventMs)}
                {t.entry.deletedMs !== null &&
                  ` · mise à la corbeille le ${dayMonthYear(t.entry.deletedMs)}`}
                {t.purgeAtMs !== null &&
                  ` · supprimée définitivement le ${dayMonthYear(t.purgeAtMs)}`}
              </span>
              <button type="button" disabled={busy !== null} onClick={() => void run(t, "restore")}>
                {busy?.id === t.entry.id && busy.kind === "restore" ? "Restauration…" : "Restaurer"}
              </button>
              <button type="button" disabled={busy !== null} onClick={() => setAsking(t.entry.id)}>
                {busy?.id === t.entry.id && busy.kind === "purge"
                  ? "Suppression…"
                  : "Supprimer définitivement"}
              </button>
              {asking === t.entry.id && (
                <div
                  className="journal-confirm"
                  role="alertdialog"
                  aria-label="Suppression définitive"
                >
                  <p>
                    Supprimer définitivement « {t.entry.title} » ? Elle ne pourra pas être
                    restaurée.
                  </p>
                  <button
                    type="button"
                    disabled={busy !== null}
                    onClick={() => void run(t, "purge")}
                  >
                    {busy ? "Suppression…" : "Supprimer"}
                  </button>
                  <button type="button" disabled={busy !== null} onClick={() => setAsking(null)}>
                    Annuler
                  </button>
                </div>
              )}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
