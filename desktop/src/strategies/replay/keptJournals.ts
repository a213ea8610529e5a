import type { ReplayJournal } from "../backtests/replayRecords";

/** The replay journals kept in memory, most recently used first: each holds every candle of its period. */
export class KeptJournals {
  private readonly kept: { runId: string; journal: ReplayJournal }[] = [];

  constructor(private readonly capacity = 2) {}

  get(runId: string): ReplayJournal | null {
    const at = this.kept.findIndex((k) => k.runId === runId);
    if (at < 0) return null;
    const [found] = this.kept.splice(at, 1);
    if (!found) return null;
    this.kept.unshift(found);
    return found.journal;
  }

  keep(runId: string, journal: ReplayJournal): void {
    this.forget(runId);
    this.kept.unshift({ runId, journal });
    this.kept.length = Math.min(this.kept.length, this.capacity);
  }

  forget(runId: string): void {
    const at = this.kept.findIndex((k) => k.runId === runId);
    if (at >= 0) this.kept.splice(at, 1);
  }
}
