import { useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { Dialog } from "../../kit/Dialog";
import { usePoll } from "../../kit/poller";
import { counted } from "../journalFigures";
import type { JournalOverview } from "../journalRecords";
import { dateTimeText } from "./checkValues";
import { FileImport } from "./FileImport";
import { readImports, undoImport } from "./importCalls";
import { saveImportDrafts } from "./importDrafts";
import type { ImportRecord } from "./importRecords";
import "./imports.css";

type Props = {
  overview: JournalOverview;
  refresh: number;
  timeZone: string;
  onClose: () => void;
  onReload: () => void;
  /** Shows the chronology filtered on imported entries and closes the panel. */
  onShowImported: () => void;
};

/** The "Imports" panel: a file, past trades from an exchange, and the imports made. */
export function ImportsPanel({
  overview,
  refresh,
  timeZone,
  onClose,
  onReload,
  onShowImported,
}: Props) {
  return (
    <Dialog
      title="Importer dans le journal"
      eyebrow="Imports"
      size="wide"
      onClose={onClose}
      footer={
        <button type="button" className="kit-button" onClick={onClose}>
          Fermer les imports
        </button>
      }
    >
      <div className="imports-panel">
        <section className="imports-section">
          <h3>Un fichier</h3>
          <p>
            Ton journal, quel que soit son format : un tableur, un export d'un autre outil ou de
            Tavro, un relevé en PDF, une capture, un document. Tu choisis à quel champ va chaque
            colonne, tu vois les dix premières entrées, puis tout arrive en brouillon.
          </p>
          <FileImport
            overview={overview}
            refresh={refresh}
            timeZone={timeZone}
            onReload={onReload}
            onShowImported={onShowImported}
          />
        </section>
        <section className="imports-section">
          <h3>Tes trades passés</h3>
          <p>
            Depuis un compte d'exchange connecté à Tavro, en lecture seule ; en phase 1, le
            simulateur local. Désactivé par défaut.
          </p>
          <button
            type="button"
            disabled
            title="L'import depuis un exchange n'est pas encore dans ce moteur."
          >
            Importer mes trades passés depuis l'exchange
          </button>
        </section>
        <ImportsMade refresh={refresh} onReload={onReload} />
      </div>
    </Dialog>
  );
}

/** The imports made, newest first, each with its drafts' save and its undo. */
export function ImportsMade({ refresh, onReload }: { refresh: number; onReload: () => void }) {
  const list = usePoll(`journal-imports:${refresh}`, {
    read: (s) => readImports(apiClient, s),
    next: () => null,
  });
  const [busy, setBusy] = useState<{ id: string; what: "save" | "undo" } | null>(null);
  const [asking, setAsking] = useState<string | null>(null);
  const [said, setSaid] = useState<{ id: string; text: string; error: boolean } | null>(null);

  const act = async (record: ImportRecord, what: "save" | "undo") => {
    setBusy({ id: record.id, what });
    setAsking(null);
    try {
      let text = `Import « ${record.label} » annulé.`;
      if (what === "save") text = await saveImportDrafts(apiClient, record.id);
      else await undoImport(apiClient, record.id);
      setSaid({ id: record.id, text, error: false });
      onReload();
    } catch (e) {
      setSaid({ id: record.id, text: errorText(e), error: true });
    } finally {
      setBusy(null);
    }
  };

  const imports = list.value ?? [];
  return (
    <section className="imports-section">
      <h3>Imports faits</h3>
      {list.error !== null && list.value === undefined ? (
        <p className="imports-error" role="alert">
          {errorText(list.error)}
        </p>
      ) : imports.length === 0 ? (
        <p>Aucun import pour l'instant.</p>
      ) : (
        <ul className="imports-list">
          {imports.map((r) => (
            <li key={r.id}>
              <span>
                {r.label} · {r.kind === "file" ? "Fichier" : "Exchange"} ·{" "}
                {dateTimeText(r.createdMs)} · {counted(r.entries, "entrée")}
                {!r.undone &&
                  !r.undoable &&
                  " · ne s'annule plus en un clic : une de ses entrées a changé"}
              </span>
              {r.undone ? (
                <span className="imports-mark">Annulé</span>
              ) : (
                <>
                  <button
                    type="button"
                    disabled={busy !== null}
                    onClick={() => void act(r, "save")}
                  >
                    {busy?.id === r.id && busy.what === "save"
                      ? "Enregistrement…"
                      : "Enregistrer ses brouillons"}
                  </button>
                  {r.undoable && (
                    <button type="button" disabled={busy !== null} onClick={() => setAsking(r.id)}>
                      {busy?.id === r.id && busy.what === "undo"
                        ? "Annulation…"
                        : "Annuler l'import"}
                    </button>
                  )}
                </>
              )}
              {asking === r.id && (
                <div className="imports-confirm" role="alertdialog" aria-label="Annuler l'import">
                  <p>
                    Annuler l'import « {r.label} » ? Ses {counted(r.entries, "entrée")} sont
                    retirées du journal.
                  </p>
                  <button type="button" onClick={() => void act(r, "undo")}>
                    Annuler l'import
                  </button>
                  <button type="button" onClick={() => setAsking(null)}>
                    Garder
                  </button>
                </div>
              )}
              {said?.id === r.id && (
                <p
                  className={said.error ? "imports-error" : "imports-said"}
                  role={said.error ? "alert" : "status"}
                >
                  {said.text}
                </p>
              )}
            </li>
          ))}
        </ul>
      )}
      <p className="imports-muted">
        Enregistrer les brouillons d'un import le fige : il ne s'annule plus en un clic,
        l'enregistrement s'annule depuis l'historique.
      </p>
    </section>
  );
}
