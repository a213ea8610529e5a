import type { Run, RunSummary } from "./runRecords";

type Status = Pick<RunSummary, "status">;

const finished = (run: Status) => run.status !== "running";

/** Newer state wins: a finished run is never turned back to running by a later, stale answer. */
export function supersedes(next: Status, current: Status): boolean {
  return !(finished(current) && !finished(next));
}

/**
 * The tab's list: runs just launched first (until the strategy lists them), then the strategy's,
 * each replaced by its fuller reading unless that reading is behind.
 */
export function shownRuns(
  listed: readonly RunSummary[],
  launched: readonly Run[],
  readings: ReadonlyMap<string, Run>,
  dropped: ReadonlySet<string>,
): RunSummary[] {
  const known = new Set(listed.map((run) => run.runId));
  const all = [...launched.filter((run) => !known.has(run.runId)), ...listed];
  return all
    .filter((run) => !dropped.has(run.runId))
    .map((run) => {
      const reading = readings.get(run.runId);
      return reading && supersedes(reading, run) ? reading : run;
    });
}

/** The run to follow: the selected one while it runs, else the last running one of the list. */
export function followedRun(
  runs: readonly RunSummary[],
  selectedId: string | null,
  seenFinishing: ReadonlySet<string>,
): string | null {
  const running = runs.filter((run) => run.status === "running" && !seenFinishing.has(run.runId));
  if (running.some((run) => run.runId === selectedId)) return selectedId;
  return running.at(-1)?.runId ?? null;
}

/** The selected run is read when it has no reading, or only a running one the list has overtaken. */
export function needsReading(run: RunSummary | undefined, reading: Run | undefined): boolean {
  if (!run || run.status === "running") return false;
  return !reading || reading.status === "running";
}
