import { clock } from "./routineFormats";
import type { DayPlan, RoutineItem, RoutineReportSummary } from "./routineRecords";

interface Mark {
  readonly key: string;
  readonly atMs: number;
  readonly kind: "session" | "report" | "planned";
  readonly text: string;
}

/** The day's marks in time order: sessions' openings, the day's reports and the runs to come. */
export function dayMarks(
  plan: DayPlan,
  reports: readonly RoutineReportSummary[],
  items: readonly RoutineItem[],
  now: number,
): Mark[] {
  const name = (id: string) => items.find((i) => i.routine.id === id)?.routine.name ?? "Routine";
  const inDay = (t: number) => t >= plan.startMs && t < plan.endMs;
  return [
    ...plan.sessions
      .filter((s) => inDay(s.opensMs))
      .map((s) => ({
        key: `s-${s.id}-${s.opensMs}`,
        atMs: s.opensMs,
        kind: "session" as const,
        text: `ouverture ${s.label}`,
      })),
    ...reports
      .filter((r) => inDay(r.createdMs))
      .map((r) => ({
        key: `r-${r.id}`,
        atMs: r.createdMs,
        kind: "report" as const,
        text: r.routineName,
      })),
    ...plan.runs
      .filter((r) => r.atMs > now && inDay(r.atMs))
      .map((r) => ({
        key: `p-${r.routineId}-${r.atMs}`,
        atMs: r.atMs,
        kind: "planned" as const,
        text: `${name(r.routineId)} (prévu)`,
      })),
  ].sort((a, b) => a.atMs - b.atMs);
}

/** The day drawn as a line from midnight to midnight, with the list it draws for screen readers. */
export function DayTimeline({
  plan,
  reports,
  items,
  now,
}: {
  plan: DayPlan;
  reports: readonly RoutineReportSummary[];
  items: readonly RoutineItem[];
  now: number;
}) {
  const marks = dayMarks(plan, reports, items, now);
  const span = Math.max(1, plan.endMs - plan.startMs);
  const at = (t: number) => `${(((t - plan.startMs) / span) * 100).toFixed(2)}%`;
  return (
    <div className="routines-timeline">
      <div className="routines-timeline-line" aria-hidden="true">
        {[0, 6, 12, 18].map((h) => (
          <span
            key={h}
            className="routines-timeline-hour"
            style={{ insetInlineStart: `${(h / 24) * 100}%` }}
          >
            {String(h).padStart(2, "0")}h
          </span>
        ))}
        {marks.map((m) => (
          <span
            key={m.key}
            className={`routines-timeline-mark ${m.kind}`}
            style={{ insetInlineStart: at(m.atMs) }}
            title={`${clock(m.atMs, plan.zone)} · ${m.text}`}
          />
        ))}
        {now >= plan.startMs && now < plan.endMs && (
          <span className="routines-timeline-now" style={{ insetInlineStart: at(now) }} />
        )}
      </div>
      <ul className="routines-timeline-list">
        {marks.map((m) => (
          <li key={m.key} className={m.kind}>
            {clock(m.atMs, plan.zone)} · {m.text}
          </li>
        ))}
      </ul>
    </div>
  );
}
