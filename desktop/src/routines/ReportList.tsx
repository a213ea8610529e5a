import { lineTime } from "./reportDays";
import { direction, signedPct } from "./routineFormats";
import type { RoutineReportSummary } from "./routineRecords";

/** What a listed report says after its routine's name. */
function reportLine(r: RoutineReportSummary): string {
  if (r.kind === "missed") return `Manqué${r.note ? ` : ${r.note}` : ""}`;
  if (r.kind === "skipped") return `Non exécuté${r.note ? ` : ${r.note}` : ""}`;
  if (r.status === "running") return "En préparation…";
  if (r.status === "failed") return `Échec${r.note ? ` : ${r.note}` : ""}`;
  return r.lead ?? (r.assets.length ? r.assets.join(" · ") : "Rapport prêt");
}

/** What fired it, in bold, with the direction of the move that did. */
function Fired({ report }: { report: RoutineReportSummary }) {
  const f = report.firedBy;
  if (f.move)
    return (
      <strong className={`routines-change ${direction(f.move.changePct)}`}>
        {f.move.asset} {signedPct(f.move.changePct)}
      </strong>
    );
  if (f.level)
    return (
      <strong className={`routines-change ${f.level.direction}`}>
        {f.level.asset} · {f.level.label}
      </strong>
    );
  if (f.funding)
    return (
      <strong className={`routines-change ${direction(f.funding.fundingPct)}`}>
        {f.funding.asset} {signedPct(f.funding.fundingPct)} par heure
      </strong>
    );
  return <strong>{f.label}</strong>;
}

/** Report lines, newest first; unread ones stand out. */
export function ReportList({
  reports,
  open,
  now,
  zone,
}: {
  reports: readonly RoutineReportSummary[];
  open: (r: RoutineReportSummary) => void;
  now: number;
  zone: string;
}) {
  return (
    <ul className="routines-reports">
      {reports.map((r) => (
        <li key={r.id} className={r.read ? "" : "unread"}>
          <button type="button" onClick={() => open(r)}>
            <span>{lineTime(r.createdMs, now, zone)}</span> <span>{r.routineName}</span>{" "}
            <Fired report={r} /> <span>{reportLine(r)}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}
