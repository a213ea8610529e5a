import { WINDOW_LABELS } from "./routineFormats";
import type { FiredBy, RoutineReportSummary } from "./routineRecords";

const signed = (v: string) => {
  const n = Number(v);
  const abs = Math.abs(n).toLocaleString("fr-FR", { maximumFractionDigits: 6 });
  return n > 0 ? `+${abs}` : n < 0 ? `\u2212${abs}` : abs;
};
const plain = (v: string) =>
  Number(v).toLocaleString("fr-FR", { maximumFractionDigits: 8 }).replace("-", "\u2212");

/** What fired a report, in a notification's words. */
export function firedText(report: RoutineReportSummary): string {
  const f = report.firedBy;
  if (f.kind === "move" && f.move)
    return `${f.move.asset} ${signed(f.move.changePct)} % en ${WINDOW_LABELS[f.move.windowMinutes]}`;
  if (f.kind === "level" && f.level) return f.level.label;
  if (f.kind === "funding" && f.funding)
    return `${f.funding.asset} funding ${signed(f.funding.fundingPct)} % par heure`;
  return f.label;
}

/** The detail a report's page adds to what fired it: the threshold and the prices. */
export function firedDetail(f: FiredBy): string {
  if (f.kind === "move" && f.move)
    return ` · seuil ±${plain(String(f.move.thresholdPct))} % · de ${plain(f.move.fromPrice)} à ${plain(f.move.toPrice)}`;
  if (f.kind === "level" && f.level) return ` · prix ${plain(f.level.price)}`;
  if (f.kind === "funding" && f.funding)
    return ` · seuil ±${plain(f.funding.thresholdPct)} % par heure`;
  return "";
}
