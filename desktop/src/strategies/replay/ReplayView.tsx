import { useEffect, useState } from "react";
import { isAbortError } from "../../foundation/abort";
import { ApiError } from "../../foundation/apiError";
import { errorText } from "../../foundation/errorText";
import { readHealth } from "../../foundation/health";
import { wording } from "../../foundation/platform";
import { apiClient } from "../../foundation/service";
import { ProgressPanel } from "../../kit/ProgressPanel";
import type { ReplayJournal } from "../backtests/replayRecords";
import { explainTrade, readReplay } from "../strategyCalls";
import type { KeptJournals } from "./keptJournals";
import { ReplayPlayer } from "./ReplayPlayer";
import "./replay.css";

type Props = {
  strategyId: string;
  runId: string;
  /** The trade to open on, by its number. */
  trade: number | null;
  active: boolean;
  journals: KeptJournals;
};

type Reading =
  | { state: "waiting"; since: number }
  | { state: "failed"; status: number | null; text: string }
  | { state: "ready"; journal: ReplayJournal };

export function failureTitle(status: number | null): string {
  if (status === 409) return "Ce backtest ne se rejoue plus à l'identique";
  if (status === 422) return "Ce backtest est trop long pour le replay";
  return "Le replay n'a pas pu être préparé";
}

/** The replay sub-tab: the journal read (or handed back by the tab), then the player. */
export function ReplayView({ strategyId, runId, trade, active, journals }: Props) {
  const [attempt, setAttempt] = useState(0);
  const [reading, setReading] = useState<Reading>(() => {
    const kept = journals.get(runId);
    return kept ? { state: "ready", journal: kept } : { state: "waiting", since: Date.now() };
  });
  const [aiModel, setAiModel] = useState<string | null>(null);

  useEffect(() => {
    const controller = new AbortController();
    readHealth(apiClient, controller.signal).then(
      (health) => setAiModel(health.ai.model || null),
      () => undefined,
    );
    return () => controller.abort();
  }, []);

  // biome-ignore lint/correctness/useExhaustiveDependencies: `attempt` asks again
  useEffect(() => {
    const kept = journals.get(runId);
    if (kept) {
      setReading({ state: "ready", journal: kept });
      return;
    }
    const controller = new AbortController();
    setReading({ state: "waiting", since: Date.now() });
    readReplay(apiClient, strategyId, runId, controller.signal).then(
      (journal) => {
        journals.keep(runId, journal);
        setReading({ state: "ready", journal });
      },
      (error: unknown) => {
        if (isAbortError(error)) return;
        setReading({
          state: "failed",
          status: error instanceof ApiError ? error.status : null,
          text:
            error instanceof ApiError && error.status === null ? wording.silent : errorText(error),
        });
      },
    );
    return () => controller.abort();
  }, [strategyId, runId, journals, attempt]);

  if (reading.state === "waiting") {
    return (
      <ProgressPanel
        title="Préparation du replay"
        phase="Préparation"
        startedAt={reading.since}
        note="Le moteur relit l'historique de ce backtest et rejoue ses règles pour retrouver chaque bougie, chaque trade, les conditions qui l'ont déclenché et leurs valeurs. Il vérifie ensuite que les chiffres retrouvés sont ceux du résultat. Pour plusieurs années de bougies, cela prend quelques secondes."
      />
    );
  }
  if (reading.state === "failed") {
    const final = reading.status === 404 || reading.status === 409 || reading.status === 422;
    return (
      <div className="replay-failed" role="alert">
        <h3>{failureTitle(reading.status)}</h3>
        <p>{reading.text}</p>
        {final ? null : (
          <button type="button" className="kit-button" onClick={() => setAttempt((a) => a + 1)}>
            Réessayer
          </button>
        )}
      </div>
    );
  }
  return (
    <ReplayPlayer
      journal={reading.journal}
      trade={trade}
      active={active}
      aiModel={aiModel}
      explain={(n) => explainTrade(apiClient, strategyId, runId, n)}
    />
  );
}
