import { useCallback, useMemo, useRef, useState } from "react";
import { platform } from "../../foundation/platform";
import { apiClient } from "../../foundation/service";
import { usePoll } from "../../kit/poller";
import { type LiveCalls, liveCalls } from "./liveCalls";
import type { LiveOverview, LiveRun, LiveRunSummary } from "./liveRecords";

export const OVERVIEW_EVERY_MS = 5000;
export const DEFAULT_MAX_RUNNING = 5;

export interface LiveOverviewState {
  readonly calls: LiveCalls;
  readonly overview: LiveOverview | undefined;
  readonly error: unknown;
  readonly readAtMs: number | null;
  readonly refresh: () => void;
  /** A stop-all answer is the overview at once (keeping the service when it has none). */
  readonly accept: (answer: LiveOverview) => void;
}

/** The one overview poller of the Strategies module, shared by its list and its pages. */
export function useLiveOverview(active: boolean, calls?: LiveCalls): LiveOverviewState {
  const made = useMemo(() => calls ?? liveCalls(apiClient, platform.copyServiceBase), [calls]);
  const [readAtMs, setReadAtMs] = useState<number | null>(null);
  const last = useRef<LiveOverview | undefined>(undefined);
  const poll = usePoll("live-overview", {
    enabled: active && made.configured,
    read: async (signal) => {
      const overview = await made.overview(signal);
      setReadAtMs(Date.now());
      return overview;
    },
    next: () => OVERVIEW_EVERY_MS,
    retryMs: OVERVIEW_EVERY_MS,
    visibility: typeof document === "undefined" ? undefined : document,
  });
  if (poll.value !== undefined) last.current = poll.value;
  const { offer, refresh } = poll;
  const accept = useCallback(
    (answer: LiveOverview) => {
      offer(
        answer.service === null ? { ...answer, service: last.current?.service ?? null } : answer,
      );
      setReadAtMs(Date.now());
    },
    [offer],
  );
  return {
    calls: made,
    overview: poll.value,
    error: poll.error,
    readAtMs,
    refresh: () => void refresh(),
    accept,
  };
}

export interface StrategyRuns {
  readonly running: readonly LiveRun[];
  readonly stopped: readonly (LiveRunSummary | LiveRun)[];
}

const latestFirst = (a: { createdMs: number }, b: { createdMs: number }) =>
  b.createdMs - a.createdMs;

/**
 * One strategy's runs: a stop answer kept by the page wins over an overview that still lists the
 * run as running (a poll read before the stop crossed it), and stays until the overview lists
 * it stopped; a run just started counts until the overview lists it.
 */
export function runsOfStrategy(
  overview: LiveOverview | undefined,
  strategyId: string,
  keptStopped: ReadonlyMap<string, LiveRun>,
  started: readonly LiveRun[],
): StrategyRuns {
  const listedStopped = new Set((overview?.runs ?? []).map((r) => r.id));
  const listedRunning = new Set((overview?.running ?? []).map((r) => r.id));
  const running = [
    ...(overview?.running ?? []),
    ...started.filter((r) => !listedRunning.has(r.id) && !listedStopped.has(r.id)),
  ].filter((r) => r.strategyId === strategyId && !keptStopped.has(r.id));
  const stopped = [
    ...(overview?.runs ?? []).filter((r) => r.strategyId === strategyId),
    ...[...keptStopped.values()].filter(
      (r) => r.strategyId === strategyId && !listedStopped.has(r.id),
    ),
  ];
  return { running: [...running].sort(latestFirst), stopped: stopped.sort(latestFirst) };
}

/** Kept stop answers the overview now lists as stopped are let go. */
export function pruneKept(
  overview: LiveOverview | undefined,
  kept: ReadonlyMap<string, LiveRun>,
): Map<string, LiveRun> {
  const listed = new Set((overview?.runs ?? []).map((r) => r.id));
  return new Map([...kept].filter(([id]) => !listed.has(id)));
}
