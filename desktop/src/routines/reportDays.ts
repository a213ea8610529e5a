import { clock } from "./routineFormats";
import type { RoutineReportSummary } from "./routineRecords";

const dayKey = (ms: number, zone: string) =>
  new Date(ms).toLocaleDateString("en-CA", { timeZone: zone });

function longDay(ms: number, zone: string): string {
  return new Date(ms).toLocaleDateString("fr-FR", {
    weekday: "long",
    day: "numeric",
    month: "long",
    timeZone: zone,
  });
}

export interface ReportDay {
  readonly key: string;
  readonly heading: string;
  readonly reports: RoutineReportSummary[];
}

/** Reports (newest first) in days of the zone: "Aujourd'hui · …", "Hier · …", then the date. */
export function reportDays(
  reports: readonly RoutineReportSummary[],
  now: number,
  zone: string,
): ReportDay[] {
  const today = dayKey(now, zone);
  const yesterday = dayKey(now - 86_400_000, zone);
  const days: ReportDay[] = [];
  for (const r of reports) {
    const key = dayKey(r.createdMs, zone);
    let day = days.at(-1);
    if (!day || day.key !== key) {
      const date = longDay(r.createdMs, zone);
      const heading =
        key === today
          ? `Aujourd'hui · ${date}`
          : key === yesterday
            ? `Hier · ${date}`
            : date.charAt(0).toUpperCase() + date.slice(1);
      day = { key, heading, reports: [] };
      days.push(day);
    }
    day.reports.push(r);
  }
  return days;
}

/** A line's time: "08:30" within today, else "lun. 01/06 08:30". */
export function lineTime(ms: number, now: number, zone: string): string {
  if (dayKey(ms, zone) === dayKey(now, zone)) return clock(ms, zone);
  const d = new Date(ms);
  const weekday = d.toLocaleDateString("fr-FR", { weekday: "short", timeZone: zone });
  const dm = d.toLocaleDateString("fr-FR", { day: "2-digit", month: "2-digit", timeZone: zone });
  return `${weekday} ${dm} ${clock(ms, zone)}`;
}

/** The reports around one in its routine's list (newest first): the older and the newer one. */
export function neighbours(
  reports: readonly RoutineReportSummary[],
  id: string,
): { previous: RoutineReportSummary | null; next: RoutineReportSummary | null } {
  const i = reports.findIndex((r) => r.id === id);
  if (i < 0) return { previous: null, next: null };
  return { previous: reports[i + 1] ?? null, next: i > 0 ? (reports[i - 1] ?? null) : null };
}

/**
 * Where a session routine's time of day moved (the exchange changed its clock): the newest time
 * and the one before the change, read from the reports it fired (newest first), in its zone.
 */
export function sessionTimeShift(
  reports: readonly RoutineReportSummary[],
  zone: string,
): { since: string; before: string } | null {
  const times = reports
    .filter((r) => r.firedBy.kind === "session" && r.firedBy.scheduledMs !== null)
    .map((r) => clock(r.firedBy.scheduledMs ?? 0, zone));
  const since = times[0];
  const before = times.find((t) => t !== since);
  return since !== undefined && before !== undefined ? { since, before } : null;
}
