import { useState } from "react";
import type { StrategyChoice } from "../editor/EntryEditor";
import type { JournalFilters } from "../journalRecords";
import { addStrategyLink, removeStrategyLink } from "./filterEdits";

/** Strategy links: a strategy, all its versions or one, added as a chip. */
export function StrategyFilter({
  strategies,
  filters,
  onChange,
}: {
  strategies: StrategyChoice[] | null;
  filters: JournalFilters;
  onChange: (f: JournalFilters) => void;
}) {
  const [strategyId, setStrategyId] = useState("");
  const [version, setVersion] = useState("");
  const usable = (strategies ?? []).filter((s) => s.latestVersion >= 1);
  const chosen = usable.find((s) => s.strategyId === strategyId);
  return (
    <fieldset>
      <legend>Stratégies</legend>
      <p>L'une de ces stratégies.</p>
      <select
        aria-label="Stratégie"
        value={strategyId}
        onChange={(e) => {
          setStrategyId(e.target.value);
          setVersion("");
        }}
      >
        <option value="">Choisir…</option>
        {usable.map((s) => (
          <option key={s.strategyId} value={s.strategyId}>
            {s.name}
          </option>
        ))}
      </select>
      <select
        aria-label="Version"
        value={version}
        disabled={!chosen}
        onChange={(e) => setVersion(e.target.value)}
      >
        <option value="">Toutes les versions</option>
        {chosen &&
          Array.from({ length: chosen.latestVersion }, (_, i) => i + 1).map((n) => (
            <option key={n} value={String(n)}>
              v{n}
            </option>
          ))}
      </select>
      <button
        type="button"
        disabled={!chosen}
        onClick={() => {
          if (!chosen) return;
          onChange(
            addStrategyLink(filters, {
              strategyId: chosen.strategyId,
              version: version === "" ? null : Number(version),
            }),
          );
          setStrategyId("");
          setVersion("");
        }}
      >
        Ajouter
      </button>
      {filters.strategies.map((s) => {
        const name =
          (strategies ?? []).find((x) => x.strategyId === s.strategyId)?.name ??
          "Stratégie retirée";
        const text = s.version === null ? name : `${name} · v${s.version}`;
        return (
          <span key={`${s.strategyId}:${s.version}`} className="journal-pill">
            {text}
            <button
              type="button"
              aria-label={`Retirer ${text}`}
              onClick={() => onChange(removeStrategyLink(filters, s))}
            >
              ×
            </button>
          </span>
        );
      })}
    </fieldset>
  );
}
