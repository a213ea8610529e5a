import { useEffect, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { Notice } from "../../kit/Notice";
import { readMarketSnapshot } from "./profileCalls";
import type { MarketSnapshot, ProfileContent } from "./profileRecords";
import { SnapshotChart } from "./SnapshotChart";

/** "Relevé en direct": the market now, as the profile's AI would read it. */
export function SnapshotView({ content }: { content: ProfileContent }) {
  const [market, setMarket] = useState(content.frame.markets[0] ?? "");
  const [snapshot, setSnapshot] = useState<MarketSnapshot | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [round, setRound] = useState(0);
  const body = JSON.stringify(content);

  // biome-ignore lint/correctness/useExhaustiveDependencies: `round` asks for a new reading
  useEffect(() => {
    if (!market) return;
    const controller = new AbortController();
    setError(null);
    readMarketSnapshot(
      apiClient,
      JSON.parse(body) as ProfileContent,
      market,
      controller.signal,
    ).then(setSnapshot, (e: unknown) => {
      if (!controller.signal.aborted) setError(e);
    });
    return () => controller.abort();
  }, [market, body, round]);

  return (
    <section className="profiles-section" aria-label="Relevé en direct">
      <div className="profiles-row">
        <label className="profiles-field profiles-field--inline">
          <span>Marché</span>
          <select value={market} onChange={(e) => setMarket(e.target.value)}>
            {content.frame.markets.map((m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </select>
        </label>
        <button type="button" className="kit-button" onClick={() => setRound((n) => n + 1)}>
          Relever à nouveau
        </button>
      </div>
      {error !== null ? <Notice tone="error">{errorText(error)}</Notice> : null}
      {snapshot ? (
        <SnapshotChart snapshot={snapshot} />
      ) : error === null ? (
        <p role="status">Relevé en cours…</p>
      ) : null}
    </section>
  );
}
