import { useCallback, useRef, useState } from "react";
import type { JournalSettings } from "../journalRecords";

type AutoEntries = JournalSettings["autoEntries"];

/**
 * Saves the journal's settings one change at a time. Every next record is built from the last
 * settings the service answered (never from an older overview), and no change starts while one
 * is on its way, so two quick toggles never drop the first.
 */
export function useSettingsSaver(
  write: (settings: JournalSettings) => Promise<JournalSettings>,
  onSaved: (settings: JournalSettings) => void,
) {
  const [basis, setBasis] = useState<JournalSettings | null>(null);
  const [saving, setSaving] = useState(false);
  const inFlight = useRef(false);
  const latest = useRef<JournalSettings | null>(null);

  const adopt = useCallback((settings: JournalSettings) => {
    latest.current = settings;
    setBasis(settings);
  }, []);

  const change = useCallback(
    async (edit: (current: AutoEntries) => AutoEntries): Promise<boolean> => {
      const current = latest.current;
      if (inFlight.current || current === null) return false;
      inFlight.current = true;
      setSaving(true);
      try {
        const answer = await write({ autoEntries: edit(current.autoEntries) });
        adopt(answer);
        onSaved(answer);
        return true;
      } finally {
        inFlight.current = false;
        setSaving(false);
      }
    },
    [write, onSaved, adopt],
  );

  return { basis, saving, adopt, change };
}

export function toggleStrategy(auto: AutoEntries, strategyId: string, on: boolean): AutoEntries {
  const rest = auto.disabledStrategies.filter((id) => id !== strategyId);
  return { ...auto, disabledStrategies: on ? rest : [...rest, strategyId] };
}
