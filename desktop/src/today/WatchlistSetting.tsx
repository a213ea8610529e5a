import { useState } from "react";
import { platform } from "../foundation/platform";
import { apiClient } from "../foundation/service";
import { SettingRow } from "../kit/SettingRow";
import { Sheet } from "../kit/Sheet";
import { blockError, useBlockPoll } from "./blockPoll";
import { readQuotesCall } from "./dailyCalls";
import type { QuotesRecord } from "./dailyRecords";
import { WatchlistEditor } from "./WatchlistEditor";

/** The settings page's "Ma liste" row: the count, and the Today editor in a sheet. */
export function WatchlistSetting() {
  const poll = useBlockPoll<QuotesRecord>(
    "settings:quotes",
    (s) => readQuotesCall(apiClient, s),
    () => 300_000,
    300_000,
  );
  const [open, setOpen] = useState(false);
  const record = poll.value;
  const error = poll.error ? blockError(poll.error) : null;
  const count = record?.coins.length ?? 0;
  return (
    <SettingRow
      label="Ma liste"
      help={
        record
          ? `${count} ${count > 1 ? "marchés" : "marché"}`
          : error
            ? error
            : "Lecture de ta liste…"
      }
    >
      <button
        type="button"
        className="settings-button"
        disabled={!record}
        onClick={() => setOpen(true)}
      >
        Modifier
      </button>
      {open && record ? (
        <Sheet title="Ma liste" eyebrow="Paramètres" onClose={() => setOpen(false)}>
          <WatchlistEditor
            record={record}
            onSaved={poll.offer}
            failed={poll.error !== null}
            lastError={error}
          />
          <p className="today-muted">
            Dans l'Analyse, prix et variation sur 24 h d'Hyperliquid. Ta liste est gardée{" "}
            {platform.wording.keptOn}.
          </p>
        </Sheet>
      ) : null}
    </SettingRow>
  );
}
