import { useCallback, useEffect, useState } from "react";
import { ApiError } from "../../foundation/apiError";
import { errorText } from "../../foundation/errorText";
import { isLoopbackOrigin } from "../../foundation/loopbackOrigin";
import { platform } from "../../foundation/platform";
import { apiClient } from "../../foundation/service";
import { listStrategies } from "../../strategies";
import { readJournalSettings, writeJournalSettings } from "../journalCalls";
import { counted } from "../journalFigures";
import type { JournalOverview } from "../journalRecords";
import { HistoryList } from "./HistoryList";
import { exportJournal } from "./journalExport";
import { toggleStrategy, useSettingsSaver } from "./settingsSaver";

interface Props {
  readonly overview: JournalOverview;
  readonly timeZone: string;
  readonly refresh: number;
  readonly onReload: () => void;
  readonly onOpenTrash: () => void;
}

/** The journal's settings: automatic entries, export, trash, where the data lives, history. */
export function SettingsPanel({ overview, timeZone, refresh, onReload, onOpenTrash }: Props) {
  const [message, setMessage] = useState<{ tone: "ok" | "error"; text: string } | null>(null);
  const [strategies, setStrategies] = useState<{ strategyId: string; name: string }[] | null>(null);
  const [libraryDown, setLibraryDown] = useState(false);
  const saver = useSettingsSaver(
    useCallback((s) => writeJournalSettings(apiClient, s), []),
    useCallback(() => onReload(), [onReload]),
  );
  const { adopt } = saver;

  useEffect(() => {
    const controller = new AbortController();
    readJournalSettings(apiClient, controller.signal).then(adopt, (error) => {
      if (!controller.signal.aborted) setMessage({ tone: "error", text: errorText(error) });
    });
    listStrategies(apiClient, controller.signal).then(setStrategies, () => {
      if (!controller.signal.aborted) setLibraryDown(true);
    });
    return () => controller.abort();
  }, [adopt]);

  const settings = saver.basis;
  const trades = overview.templates.filter((t) => !t.archived && t.latest?.isTrade);
  const run = async (edit: Parameters<typeof saver.change>[0], ok: string) => {
    try {
      if (await saver.change(edit)) setMessage({ tone: "ok", text: ok });
    } catch (error) {
      setMessage({ tone: "error", text: errorText(error) });
    }
  };
  const trashDays = overview.limits.trashDays ?? 30;
  const [captures, setCaptures] = useState(true);
  const [exporting, setExporting] = useState(false);
  const [exported, setExported] = useState<{ ok: boolean; text: string } | null>(null);
  const runExport = async () => {
    setExporting(true);
    setExported(null);
    try {
      setExported({
        ok: true,
        text: `Téléchargé : ${await exportJournal(apiClient, timeZone, captures)}`,
      });
    } catch (error) {
      const tooLarge = error instanceof ApiError && error.status === 409 && captures;
      setExported({
        ok: false,
        text:
          errorText(error) +
          (tooLarge ? " Décoche « Avec les captures » pour un export plus léger." : ""),
      });
    } finally {
      setExporting(false);
    }
  };

  return (
    <div className="journal-panel">
      {message && (
        <p
          className={`journal-notice journal-notice--${message.tone}`}
          role={message.tone === "error" ? "alert" : "status"}
        >
          {message.text}
        </p>
      )}
      <section>
        <h3>Entrées automatiques</h3>
        <p>
          Quand un trade d'une stratégie Tavro se clôture, une entrée brouillon est créée, chiffres
          remplis par le code, liée à la stratégie et à sa version, avec la raison de l'IA quand
          elle a décidé le trade. Cela s'appliquera avec le mode papier et la démo : aucun trade de
          Tavro ne se clôture encore, et les trades de backtest ne créent jamais d'entrée.
        </p>
        {trades.length === 0 ? (
          <p>Aucun modèle de trade : un modèle de trade a un sens, une entrée et une sortie.</p>
        ) : (
          <label>
            Modèle des entrées automatiques
            <select
              value={settings?.autoEntries.templateId ?? ""}
              disabled={!settings || saver.saving}
              onChange={(e) => {
                const templateId = e.target.value || null;
                void run(
                  (a) => ({ ...a, templateId }),
                  "Modèle des entrées automatiques enregistré.",
                );
              }}
            >
              <option value="">Le premier modèle de trade</option>
              {trades.map((t) => (
                <option key={t.id} value={t.id}>
                  {t.name}
                </option>
              ))}
            </select>
          </label>
        )}
        <h4>Par stratégie</h4>
        {libraryDown ? (
          <p>La bibliothèque des stratégies ne répond pas.</p>
        ) : strategies && strategies.length === 0 ? (
          <p>Aucune stratégie dans ta bibliothèque.</p>
        ) : (
          <ul className="journal-switches">
            {(strategies ?? []).map((s) => {
              const on = !settings?.autoEntries.disabledStrategies.includes(s.strategyId);
              return (
                <li key={s.strategyId}>
                  <label>
                    <input
                      type="checkbox"
                      role="switch"
                      aria-checked={on}
                      checked={on}
                      disabled={!settings || saver.saving}
                      onChange={() =>
                        void run(
                          (a) => toggleStrategy(a, s.strategyId, !on),
                          on
                            ? `Entrées automatiques désactivées pour « ${s.name} ».`
                            : `Entrées automatiques activées pour « ${s.name} ».`,
                        )
                      }
                    />
                    {s.name}
                  </label>
                </li>
              );
            })}
          </ul>
        )}
      </section>
      <section>
        <h3>Export</h3>
        <p>
          Un fichier ZIP : un CSV par modèle (séparateur « ; », virgule décimale, pour Excel et
          LibreOffice), journal.md (la vue chronologique, jour par jour) et le dossier des captures.
          La corbeille n'y est pas. Les dates sont dans ton fuseau ({timeZone}).
        </p>
        <label className="journal-switch">
          <input
            type="checkbox"
            role="switch"
            aria-checked={captures}
            checked={captures}
            onChange={(e) => setCaptures(e.target.checked)}
          />
          Avec les captures
        </label>
        <button type="button" disabled={exporting} onClick={() => void runExport()}>
          {exporting ? "Export en cours…" : "Exporter le journal"}
        </button>
        {exported && <p role={exported.ok ? "status" : "alert"}>{exported.text}</p>}
      </section>
      <section>
        <h3>Corbeille</h3>
        <p>
          Une entrée supprimée reste {counted(trashDays, "jour")} à la corbeille, puis elle est
          supprimée définitivement. Durée fixe dans cette version.
        </p>
        <button type="button" onClick={onOpenTrash}>
          Ouvrir la corbeille{overview.counts.trash > 0 ? ` (${overview.counts.trash})` : ""}
        </button>
      </section>
      <section>
        <h3>Tes données</h3>
        <p>
          {platform.remote && !isLoopbackOrigin(platform.routing.apiOrigin ?? "")
            ? "Ton journal, ses captures et les historiques importés sont enregistrés en clair sur le serveur de Tavro, à Singapour, dans un dossier à ton compte, comme le reste de tes données pour l'instant ; leur sauvegarde de chaque nuit est chiffrée."
            : "Ton journal, ses captures et les historiques importés sont enregistrés en clair sur ce poste, dans le dossier de données du moteur, hors de Git, comme le reste des données de Tavro pour l'instant."}{" "}
          Rien n'en part sans ton clic : quand tu demandes à l'agent, tes messages, tes captures et
          les entrées de la portée qu'il lit vont chez Anthropic ; quand tu lui demandes la
          correspondance d'un fichier, ses en-têtes et dix valeurs par colonne. Tu restes
          propriétaire de ton journal : l'export est possible à tout moment.
        </p>
      </section>
      <HistoryList
        heading="Historique des réglages"
        target="settings:journal"
        refresh={refresh}
        onUndone={onReload}
      />
    </div>
  );
}
