import { useState } from "react";
import { errorText } from "../foundation/errorText";
import { apiClient } from "../foundation/service";
import { usePoll } from "../kit/poller";
import { sourceMark } from "./EntryCard";
import {
  deviceTimeZone,
  queryJournal,
  readJournalSettings,
  writeJournalSettings,
} from "./journalCalls";
import { counted, entryR } from "./journalFigures";
import { DEFAULT_FILTERS, DEFAULT_SORT, DEFAULT_VIEW } from "./journalRecords";
import { SummaryBlock } from "./SummaryLine";
import "./journal.css";

/** The journal entries linked to one strategy, shown on the strategy's page. */
export function StrategyJournalTab({
  strategyId,
  name,
  onOpenJournal,
}: {
  strategyId: string;
  name: string;
  onOpenJournal: (target: string) => void;
}) {
  const entries = usePoll(`strategy-journal:${strategyId}`, {
    read: (signal) =>
      queryJournal(
        apiClient,
        {
          view: DEFAULT_VIEW,
          filters: { ...DEFAULT_FILTERS, strategies: [{ strategyId, version: null }] },
          sort: DEFAULT_SORT,
          offset: 0,
          limit: 50,
          timeZone: deviceTimeZone(),
        },
        signal,
      ),
    next: () => null,
  });
  const settings = usePoll("journal-settings", {
    read: (s) => readJournalSettings(apiClient, s),
    next: () => null,
  });
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const current = settings.value;
  const on = current ? !current.autoEntries.disabledStrategies.includes(strategyId) : false;
  const toggle = async () => {
    if (!current) return;
    setSaving(true);
    setSaveError(null);
    const others = current.autoEntries.disabledStrategies.filter((id) => id !== strategyId);
    try {
      const written = await writeJournalSettings(apiClient, {
        autoEntries: {
          ...current.autoEntries,
          disabledStrategies: on ? [...others, strategyId] : others,
        },
      });
      settings.offer(written);
    } catch (error) {
      setSaveError(errorText(error));
    } finally {
      setSaving(false);
    }
  };
  const result = entries.value;
  return (
    <section className="strategy-journal">
      <h2>Entrées du journal liées à {name}</h2>
      {result && <SummaryBlock summary={result.summary} arrivedMs={null} />}
      <button type="button" onClick={() => onOpenJournal(strategyId)}>
        Ouvrir dans le Journal
      </button>
      {entries.error && !result ? (
        <p role="alert">{errorText(entries.error)}</p>
      ) : !result ? (
        <p>Chargement des entrées…</p>
      ) : result.total === 0 ? (
        <p>
          Aucune entrée du journal n'est liée à cette stratégie. Une entrée s'y relie par son champ
          « Stratégie » ou par son lien, depuis le Journal.
        </p>
      ) : (
        <ul className="strategy-journal__list">
          {result.entries.map((e) => {
            const version = e.links.strategy?.version ?? null;
            const mark = sourceMark(e);
            return (
              <li key={e.id}>
                <button
                  type="button"
                  className="journal-link"
                  onClick={() => onOpenJournal(`entry:${e.id}`)}
                >
                  {new Intl.DateTimeFormat("fr-FR", { dateStyle: "short" }).format(
                    new Date(e.eventMs),
                  )}{" "}
                  {e.title}
                  {version !== null && ` · v${version}`}
                </button>
                {e.status === "draft" && <span className="journal-pill">Brouillon</span>}
                {mark && <span className="journal-pill journal-pill--faint">{mark}</span>}
                <span>{entryR(e.computed.r)}</span>
              </li>
            );
          })}
        </ul>
      )}
      {result && result.total > result.entries.length && (
        <p>
          Et {counted(result.total - result.entries.length, "autre entrée", "autres entrées")}, dans
          le Journal.
        </p>
      )}
      <label className="strategy-journal__switch">
        <input
          type="checkbox"
          role="switch"
          aria-checked={on}
          checked={on}
          disabled={!current || saving}
          onChange={() => void toggle()}
        />
        Créer une entrée brouillon à chaque trade clôturé de cette stratégie
      </label>
      <p className="strategy-journal__note">
        Le brouillon arrive avec les chiffres remplis par le code et le lien vers la stratégie et sa
        version : à compléter, ou à laisser tel quel. Le réglage s'appliquera quand les trades d'une
        stratégie en direct arriveront dans le Journal : ce n'est pas encore le cas. Les trades de
        backtest ne créent jamais d'entrée.
      </p>
      {saveError && <p role="alert">{saveError}</p>}
    </section>
  );
}
