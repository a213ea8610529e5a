import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { usePoll } from "../../kit/poller";
import { deleteBacktest, launchBacktest, readBacktest } from "../strategyCalls";
import type { StrategyDetail } from "../strategyRecords";
import { POLL_INTERVAL_MS } from "./backtestConstants";
import { type FollowRead, pause, readFollowed } from "./followRead";
import { followedRun, needsReading, shownRuns, supersedes } from "./runList";
import type { Run } from "./runRecords";

export interface LaunchSettings {
  readonly years: number;
  readonly capital: number;
  readonly verificationPct: number;
}

export interface Deletion {
  readonly runId: string;
  readonly busy: boolean;
  readonly problem: string | null;
}

/**
 * The runs of a strategy's backtests tab: the strategy's list, runs just launched, the fuller
 * readings, the one running run followed every 1500 ms, launches and deletions.
 */
export function useBacktestRuns(detail: StrategyDetail, active: boolean, onChanged: () => void) {
  const { strategyId } = detail;
  const [launched, setLaunched] = useState<readonly Run[]>([]);
  const [readings, setReadings] = useState<ReadonlyMap<string, Run>>(new Map());
  const [dropped, setDropped] = useState<ReadonlySet<string>>(new Set());
  const [seenFinishing, setSeenFinishing] = useState<ReadonlySet<string>>(new Set());
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [deletion, setDeletion] = useState<Deletion | null>(null);
  const changed = useRef(onChanged);
  changed.current = onChanged;
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // Once the strategy lists a launched run, its own entry takes over.
  useEffect(() => {
    const listed = new Set(detail.runs.map((run) => run.runId));
    setLaunched((before) => {
      const kept = before.filter((run) => !listed.has(run.runId));
      return kept.length === before.length ? before : kept;
    });
  }, [detail.runs]);

  const record = useCallback((run: Run) => {
    setReadings((before) => {
      const current = before.get(run.runId);
      if (current && !supersedes(run, current)) return before;
      return new Map(before).set(run.runId, run);
    });
  }, []);

  const drop = useCallback((runId: string) => {
    setDropped((before) => new Set(before).add(runId));
    setLaunched((before) => before.filter((run) => run.runId !== runId));
    setReadings((before) => {
      if (!before.has(runId)) return before;
      const next = new Map(before);
      next.delete(runId);
      return next;
    });
  }, []);

  const runs = useMemo(
    () => shownRuns(detail.runs, launched, readings, dropped),
    [detail.runs, launched, readings, dropped],
  );
  const selected = runs.find((run) => run.runId === chosenId) ?? runs[0];
  const selectedId = selected?.runId ?? null;
  const followId = followedRun(runs, selectedId, seenFinishing);

  // The followed run is first read 1500 ms after it is chosen, then 1500 ms after each answer.
  const firstRead = useRef<string | null>(null);
  const follow = usePoll<FollowRead>(`backtest-follow:${strategyId}:${followId}`, {
    read: async (signal) => {
      if (followId === null) throw new Error("no run to follow");
      if (firstRead.current !== followId) {
        await pause(POLL_INTERVAL_MS, signal);
        firstRead.current = followId;
      }
      return readFollowed(strategyId, followId, signal);
    },
    next: (read) =>
      read.kind === "run" && read.run.status === "running" ? POLL_INTERVAL_MS : null,
    supersedes: (next, current) =>
      next.kind === "gone" || current.kind === "gone" || supersedes(next.run, current.run),
    enabled: active && followId !== null,
  });

  useEffect(() => {
    const read = follow.value;
    if (!read) return;
    if (read.kind === "gone") {
      drop(read.runId);
      changed.current();
      return;
    }
    record(read.run);
    if (read.run.status !== "running") {
      setSeenFinishing((before) => new Set(before).add(read.run.runId));
      changed.current();
    }
  }, [follow.value, drop, record]);

  const selectedReading = selectedId === null ? undefined : readings.get(selectedId);
  const wanted = needsReading(selected, selectedReading);
  const selectedRead = usePoll<Run>(`backtest-read:${strategyId}:${selectedId}`, {
    read: (signal) => readBacktest(apiClient, strategyId, selectedId ?? "", signal),
    next: () => null,
    enabled: active && wanted,
    retry: false,
  });
  useEffect(() => {
    if (selectedRead.value) record(selectedRead.value);
  }, [selectedRead.value, record]);

  const launch = useCallback(
    async (settings: LaunchSettings): Promise<Run> => {
      const run = await launchBacktest(apiClient, strategyId, {
        version: detail.version,
        ...settings,
      });
      if (mounted.current) {
        setLaunched((before) => [run, ...before.filter((item) => item.runId !== run.runId)]);
        record(run);
        setChosenId(run.runId);
        changed.current();
      }
      return run;
    },
    [strategyId, detail.version, record],
  );

  const remove = useCallback(
    async (runId: string) => {
      setDeletion({ runId, busy: true, problem: null });
      try {
        await deleteBacktest(apiClient, strategyId, runId);
        if (!mounted.current) return;
        drop(runId);
        setChosenId(null);
        setDeletion(null);
        changed.current();
      } catch (error) {
        if (mounted.current) setDeletion({ runId, busy: false, problem: errorText(error) });
      }
    },
    [strategyId, drop],
  );

  return {
    runs,
    selected,
    reading: selectedReading,
    readError: wanted ? selectedRead.error : null,
    retryRead: selectedRead.refresh,
    select: setChosenId,
    launch,
    remove,
    deletion,
    cancelDeletion: () => setDeletion(null),
  };
}

export type BacktestRuns = ReturnType<typeof useBacktestRuns>;
