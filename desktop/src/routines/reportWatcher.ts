import { firedText } from "./firedLine";
import type { RoutineItem, RoutineReportSummary } from "./routineRecords";

export const WATCH_EVERY_MS = 30_000;
export const FIRST_RETRY_MS = 5_000;
export const RUNNING_FORGET_MS = 900_000;
export const WATCH_PAGE = 50;
const MAX_PAGE = 400;

export interface WatcherDeps {
  readonly list: (query: { since?: number; limit: number }) => Promise<RoutineReportSummary[]>;
  readonly routines: () => Promise<RoutineItem[]>;
  readonly announce: (report: RoutineReportSummary, routine: RoutineItem) => void;
  readonly now: () => number;
}

/**
 * Watches for finished reports for the whole application and announces each new one once. A
 * round pages until a read comes back short, so a burst larger than a page loses nothing.
 */
export class ReportWatcher {
  private readonly startedMs: number;
  private started = false;
  private highWater = 0;
  private readonly known = new Map<string, number>();
  private readonly running = new Map<string, { firstSeen: number; createdMs: number }>();
  private readonly announced = new Set<string>();

  constructor(private readonly deps: WatcherDeps) {
    this.startedMs = deps.now();
  }

  /** Every report created since the mark: the page grows until fewer than asked come back. */
  private async readSince(since?: number): Promise<RoutineReportSummary[]> {
    for (let limit = WATCH_PAGE; ; limit += WATCH_PAGE) {
      const page = await this.deps.list(since === undefined ? { limit } : { since, limit });
      if (page.length < limit || limit >= MAX_PAGE || since === undefined) return page;
    }
  }

  async round(): Promise<void> {
    if (!this.started) {
      const latest = await this.readSince();
      let newest = 0;
      for (const r of latest) {
        newest = Math.max(newest, r.createdMs);
        if (r.createdMs < this.startedMs) this.known.set(r.id, r.createdMs);
      }
      this.highWater = latest.length ? Math.min(this.startedMs, newest) : this.startedMs;
      this.started = true;
      return;
    }
    const now = this.deps.now();
    for (const [id, seen] of this.running)
      if (now - seen.firstSeen > RUNNING_FORGET_MS) this.running.delete(id);
    let since = this.highWater;
    for (const seen of this.running.values()) since = Math.min(since, seen.createdMs);
    const reports = await this.readSince(since - 1);
    const fresh: RoutineReportSummary[] = [];
    let newest = this.highWater;
    for (const r of reports) {
      newest = Math.max(newest, r.createdMs);
      if (this.known.has(r.id)) continue;
      if (r.status === "running") {
        if (!this.running.has(r.id))
          this.running.set(r.id, { firstSeen: now, createdMs: r.createdMs });
        continue;
      }
      this.running.delete(r.id);
      this.known.set(r.id, r.createdMs);
      fresh.push(r);
    }
    const toAnnounce = fresh.filter(
      (r) =>
        r.kind === "run" && r.status === "done" && !r.read && !r.trial && !this.announced.has(r.id),
    );
    if (toAnnounce.length > 0) {
      const routines = new Map((await this.deps.routines()).map((item) => [item.routine.id, item]));
      for (const r of toAnnounce) {
        const routine = routines.get(r.routineId);
        this.announced.add(r.id);
        if (routine?.routine.notify) this.deps.announce(r, routine);
      }
    }
    this.highWater = newest;
    let oldestRunning = newest;
    for (const seen of this.running.values())
      oldestRunning = Math.min(oldestRunning, seen.createdMs);
    for (const [id, created] of this.known)
      if (created < Math.min(this.highWater, oldestRunning) - 1) this.known.delete(id);
  }

  /** Runs at once and every 30 s; a first round that fails is tried again after 5 s. */
  start(): () => void {
    let timer: ReturnType<typeof setTimeout> | null = null;
    let stopped = false;
    const loop = async () => {
      let wait = WATCH_EVERY_MS;
      try {
        await this.round();
      } catch {
        if (!this.started) wait = FIRST_RETRY_MS;
      }
      if (!stopped) timer = setTimeout(loop, wait);
    };
    void loop();
    return () => {
      stopped = true;
      if (timer !== null) clearTimeout(timer);
    };
  }
}

export interface NotificationChoice {
  readonly routines: boolean;
  readonly silent: boolean;
}

/** Shows one report as a system notification; a click opens it. */
export function announceReport(
  report: RoutineReportSummary,
  routine: RoutineItem,
  preferences: NotificationChoice,
  open: (reportId: string) => void,
): void {
  if (
    typeof Notification === "undefined" ||
    Notification.permission !== "granted" ||
    !preferences.routines
  )
    return;
  const n = new Notification(routine.routine.name, {
    body: `${firedText(report)} · rapport prêt. Information générale, pas un conseil en investissement.`,
    tag: report.id,
    lang: "fr",
    silent: preferences.silent,
  });
  n.onclick = () => {
    window.focus();
    open(report.id);
    n.close();
  };
}
