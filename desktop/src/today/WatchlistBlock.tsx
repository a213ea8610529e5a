import { useState } from "react";
import { apiClient } from "../foundation/service";
import { Dialog } from "../kit/Dialog";
import { SkeletonText } from "../kit/Skeleton";
import { blockError, useBlockPoll } from "./blockPoll";
import { readQuotesCall } from "./dailyCalls";
import type { QuotesRecord } from "./dailyRecords";
import { useEntryOf, WatchlistEditor } from "./WatchlistEditor";
import { WatchRow } from "./WatchRow";

/** "Ma liste": the compact form with its dialog (desktop), or the full list (phone). */
export function WatchlistBlock({ compact }: { compact: boolean }) {
  const poll = useBlockPoll<QuotesRecord>(
    "today:quotes",
    (s) => readQuotesCall(apiClient, s),
    () => 60_000,
    60_000,
  );
  const [open, setOpen] = useState(false);
  const record = poll.value;
  const entryOf = useEntryOf(record);
  const error = poll.error ? blockError(poll.error) : null;
  return (
    <section className="today-block today-list" aria-labelledby="today-list-title">
      <h2 id="today-list-title">Ma liste</h2>
      {!record ? (
        poll.error ? (
          <p className="today-error">Prix indisponibles pour l'instant. {error}</p>
        ) : (
          <SkeletonText lines={compact ? 5 : 6} />
        )
      ) : compact ? (
        <>
          {record.coins.length === 0 ? (
            <p className="today-empty">Ta liste est vide : ajoute les marchés que tu suis.</p>
          ) : null}
          <ul className="today-rows">
            {record.coins.slice(0, 5).map((coin, i) => (
              <WatchRow
                key={coin}
                coin={coin}
                index={i}
                entry={entryOf(coin)}
                quote={record.quotes.find((q) => q.coin === coin)}
                missing={record.missing.includes(coin)}
              />
            ))}
          </ul>
          <p className="today-muted">
            {Math.min(5, record.coins.length)} sur {record.coins.length}
          </p>
          <button type="button" className="today-button" onClick={() => setOpen(true)}>
            {record.coins.length > 5 ? `Toute ma liste · ${record.coins.length}` : "Toute ma liste"}
          </button>
          {error ? <p className="today-error">{error}</p> : null}
        </>
      ) : (
        <WatchlistEditor
          record={record}
          onSaved={poll.offer}
          failed={poll.error !== null}
          lastError={error}
        />
      )}
      {open && record ? (
        <Dialog
          title="Ma liste"
          eyebrow="Tes marchés · un onglet par catégorie"
          size="wide"
          onClose={() => setOpen(false)}
        >
          <WatchlistEditor
            record={record}
            onSaved={poll.offer}
            failed={poll.error !== null}
            lastError={error}
          />
        </Dialog>
      ) : null}
    </section>
  );
}
