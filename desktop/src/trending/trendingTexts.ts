import { dateTimeText, dayShown, elided } from "./traderFormats";
import type { TrendingList, TrendingRow } from "./traderRecords";
import type { Partition } from "./trendingList";

// The list's sentences that depend on counts and on the list's own state, shared by the desktop
// table and the phone cells.

const s = (n: number) => (n > 1 ? "s" : "");

/** "classement {n} jours {de|d'}{label}" */
export function rankingWords(list: Pick<TrendingList, "period" | "sourceLabel">): string {
  return `classement ${list.period} jours ${elided(list.sourceLabel)}`;
}

/** "la capture du {day}", or "la capture de référence" without a reference day. */
export function referenceWords(list: Pick<TrendingList, "progression">): string {
  const day = list.progression.referenceDay;
  return day ? `la capture du ${dayShown(day)}` : "la capture de référence";
}

export interface ProgressionCell {
  readonly text: string;
  readonly help: string;
}

export function progressionCell(
  row: Pick<TrendingRow, "rank" | "previousRank" | "progression" | "newEntry">,
  ranking: string,
  reference: string,
): ProgressionCell {
  if (row.newEntry)
    return {
      text: "nouveau",
      help: `Absent du classement dans ${reference} : pas de progression à mesurer. Rang ${row.rank} aujourd'hui.`,
    };
  const p = row.progression;
  if (p === null)
    return {
      text: "—",
      help: `Progression pas encore mesurable : la liste suit le rang du ${ranking}.`,
    };
  const text = p > 0 ? `▲ +${p} place${s(p)}` : p < 0 ? `▼ −${-p} place${s(-p)}` : "= même rang";
  const against = row.previousRank === null ? "" : `, contre ${row.previousRank} dans ${reference}`;
  return { text, help: `Rang ${row.rank} du ${ranking}${against}.` };
}

/** The leaderboard PnL's source, told in the column's help and in the sheet. */
export function pnlSourceText(
  list: Pick<TrendingList, "period" | "sourceLabel" | "capture">,
): string {
  const at = list.capture ? dateTimeText(list.capture.capturedAt) : "—";
  return list.period === 90
    ? `PnL au classement 90 jours (construit par Tavro à partir de deux captures ${elided(list.sourceLabel)} à environ 90 jours d'écart, la dernière capturée le ${at})`
    : `PnL au classement ${elided(list.sourceLabel)} (fenêtre ${list.period} jours, capturée le ${at})`;
}

/** Rows whose analysis is older than the list's analysis start: they keep older figures. */
export function previousRows(list: Pick<TrendingList, "analysis" | "rows">): number {
  const since = list.analysis?.startedAt;
  if (since === undefined) return 0;
  return list.rows.filter((r) => r.analysis && r.analysis.analyzedAt < since).length;
}

export function countLine(parts: Partition, previous: number, sinceDay: string | null): string {
  const n = parts.shown.length;
  let out = `${n} trader${s(n)} affiché${s(n)} sur ${parts.analysed} analysé${s(parts.analysed)}`;
  if (parts.excluded) out += ` (${parts.excluded} écarté${s(parts.excluded)} par les filtres)`;
  const f = parts.failed.length;
  if (f) out += ` · ${f} analyse${s(f)} impossible${s(f)}`;
  if (parts.waiting.length) out += ` · ${parts.waiting.length} en attente d'analyse`;
  if (previous) out += ` · ${previous} encore aux chiffres d'une analyse précédente`;
  if (sinceDay) out += ` · depuis le ${dayShown(sinceDay)}`;
  return out;
}

/** With the sort on progression while it cannot be measured: what order the list is in. */
export function rankOrderLine(
  list: Pick<TrendingList, "progression">,
  today: string,
): string | null {
  if (list.progression.available) return null;
  const from = list.progression.availableFrom;
  return from && from > today
    ? `En attendant le ${dayShown(from)} : ordre du rang public`
    : "Ordre du rang public";
}

/** The notes of the running job's panel, for the list's period. */
export function runningNote(list: TrendingList): string | null {
  const { job, analysis, period } = list;
  if (job.state !== "running") return null;
  const other = job.period !== null && job.period !== period ? job.period : null;
  if (other !== null) {
    const lead = "Il analyse une période à la fois. ";
    if (job.queued.includes(period))
      return `${lead}Les traders de cette période (${period} jours) suivront dès qu'il aura fini.`;
    if (!analysis) return `${lead}Cette période n'a pas encore été analysée.`;
    const left = list.rows.filter(
      (r) => !r.analysis || r.analysis.analyzedAt < analysis.startedAt,
    ).length;
    if (left > 0 && analysis.completedAt === null)
      return `${lead}${left} trader${s(left)} de cette période ${left > 1 ? "attendent" : "attend"} leur analyse.`;
    return `${lead}Cette période garde son analyse du ${dateTimeText(analysis.startedAt)}.`;
  }
  const previous = previousRows(list);
  if (previous && analysis)
    return `Analyse lancée le ${dateTimeText(analysis.startedAt)} : en attendant leur tour, ${previous} ${previous > 1 ? "traders gardent" : "trader garde"} les chiffres d'une analyse précédente, datés dans la liste.`;
  return null;
}

/** "Analyse du … : {done} / {total} traders analysés[, n échec(s)] · n trader(s) reste(nt) à analyser." */
export function rowsLeftLine(
  startedAt: number,
  done: number,
  total: number,
  failed: number,
  left: number,
): string {
  return `Analyse du ${dateTimeText(startedAt)} : ${done} / ${total} traders analysés${
    failed ? `, ${failed} échec${s(failed)}` : ""
  } · ${left} trader${s(left)} ${left > 1 ? "restent" : "reste"} à analyser.`;
}
