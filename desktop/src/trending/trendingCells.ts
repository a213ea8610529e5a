import { compactDollars, percentage, signedPercentage } from "../kit/formats/numberFormats";
import type { CellFact } from "./longrun/phoneCells";
import { dateText, days, drawdown, holdingTime, leverage, riskPerTrade } from "./traderFormats";
import type { TrendingRow } from "./traderRecords";
import { SORT_WORDS, type Sort, type SortKey } from "./trendingList";
import { progressionCell } from "./trendingTexts";

// A row of the "En vogue" list as a phone cell: the figure the sort is on, its sub-line, two
// context facts, and the note that says why figures are missing.

export interface TrendingCell {
  readonly main: (CellFact & { readonly sub: string | null }) | null;
  readonly facts: readonly CellFact[];
  readonly note: string | null;
  readonly alerts: number;
}

const dash = "—";
const PERFORMANCE_CONTEXT: readonly SortKey[] = ["regularity", "drawdown", "leverage", "risk"];
const COPY_CONTEXT: readonly SortKey[] = ["copiable", "copyCost", "aboveLeverage"];

export interface CellContext {
  readonly view: "performance" | "copy";
  readonly current: string | null;
  readonly listStartedAt: number | null;
  readonly ranking: string;
  readonly reference: string;
}

function figure(
  row: TrendingRow,
  key: SortKey,
  ctx: CellContext,
): CellFact & { sub: string | null } {
  const x = row.analysis?.status === "ok" ? row.analysis.indicators : null;
  const c = row.copy;
  const label = SORT_WORDS[key].label;
  const or = <T>(v: T | null | undefined, f: (v: T) => string) =>
    v === null || v === undefined ? dash : f(v);
  switch (key) {
    case "progression":
      return {
        label,
        value: progressionCell(row, ctx.ranking, ctx.reference).text,
        sub: `rang ${row.rank}`,
      };
    case "pnl":
      return {
        label,
        value: compactDollars(row.periodPnl, true),
        sub: row.periodRoi === null ? null : `ROI ${signedPercentage(row.periodRoi)}`,
      };
    case "regularity":
      return {
        label,
        value:
          !x || x.weeksPositive === null || x.weeksCounted === 0
            ? dash
            : `${x.weeksPositive} / ${x.weeksCounted}`,
        sub: x && x.weeksCounted > 0 ? "semaines positives" : null,
      };
    case "drawdown":
      return { label, value: or(x?.maxDrawdownPct, drawdown), sub: null };
    case "trades":
      return { label, value: or(x?.trades, String), sub: null };
    case "leverage":
      return { label, value: or(x?.avgLeverage, leverage), sub: null };
    case "risk":
      return { label, value: or(x?.riskPerTrade, riskPerTrade), sub: null };
    case "history":
      return { label, value: or(x?.historyDays, days), sub: null };
    case "activity":
      return { label, value: or(row.activityChange, signedPercentage), sub: null };
    case "copiable":
      return {
        label,
        value: or(c?.copiableVolume, (v) => percentage(v)),
        sub: c && c.copiableVolume !== null ? `${c.orders ?? 0} ordres` : null,
      };
    case "aboveLeverage":
      return { label, value: or(c?.aboveLeverage, (v) => percentage(v)), sub: null };
    case "isolated":
      return { label, value: or(c?.isolatedShare, (v) => percentage(v)), sub: null };
    case "maker":
      return { label, value: or(c?.makerShare, (v) => percentage(v)), sub: null };
    case "holding":
      return { label, value: or(c?.medianHoldingMs, (v) => holdingTime(v, true)), sub: null };
    case "copyCost":
      return {
        label,
        value: or(c?.copyCostMonthly, (v) => percentage(v, 2)),
        sub: c && c.copyCostMonthly !== null ? "par mois" : null,
      };
  }
}

export function trendingCell(row: TrendingRow, sort: Sort, ctx: CellContext): TrendingCell {
  const a = row.analysis;
  const x = a?.status === "ok" ? a.indicators : null;
  const alerts = a?.alerts.length ?? 0;
  const main = figure(row, sort.key, ctx);
  let note: string | null = null;
  if (!x) {
    note =
      a?.status === "failed"
        ? `Analyse impossible${a.error ? ` : ${a.error}` : ""}`
        : ctx.current === row.address
          ? "analyse en cours…"
          : "en attente d'analyse";
    // Only what the leaderboard itself publishes stays meaningful.
    const open = sort.key === "pnl" || sort.key === "progression" || sort.key === "activity";
    return { main: open ? main : null, facts: [], note, alerts };
  }
  if (ctx.view === "copy" && !row.copy)
    note = "Analysé avant ces mesures : « Réanalyser les traders » les calcule.";
  else if (ctx.view === "copy" && row.copy && !row.copy.historyComplete)
    note =
      "Toutes ses exécutions de la période n'ont pas pu être lues : une copie ne peut pas être rejouée.";
  else if (a && ctx.listStartedAt !== null && a.analyzedAt < ctx.listStartedAt)
    note = `chiffres du ${dateText(a.analyzedAt)}`;
  const context = ctx.view === "copy" ? COPY_CONTEXT : PERFORMANCE_CONTEXT;
  const facts = context
    .filter((k) => k !== sort.key)
    .slice(0, 2)
    .map((k) => {
      const f = figure(row, k, ctx);
      return { label: f.label, value: f.value };
    });
  return { main, facts, note, alerts };
}
