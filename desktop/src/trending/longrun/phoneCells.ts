import { compactDollars, fixed, percentage } from "../../kit/formats/numberFormats";
import { dateText, days, drawdown } from "../traderFormats";
import type { TraderSource } from "../traderRecords";
import type { EveryoneSort } from "./everyoneList";
import { type LongRunSort, type LongRunSortKey, longRunSortWords } from "./longRunList";
import type { EveryoneTrader, LongRunRead, LongRunRow } from "./longRunRecords";

// What a phone cell of each list shows: a main figure that follows the sort, a few context facts
// and a note. The phone frame lays them out.

export interface CellFact {
  readonly label: string;
  readonly value: string;
}
export interface PhoneCell {
  readonly main: CellFact | null;
  readonly facts: readonly CellFact[];
  readonly note: string | null;
}

const dash = "—";

function longRunFact(row: LongRunRow, source: TraderSource, key: LongRunSortKey): CellFact {
  const m = row.longRun;
  const label = longRunSortWords(source, key).label;
  const or = <T>(v: T | null | undefined, f: (v: T) => string) =>
    v === null || v === undefined ? dash : f(v);
  switch (key) {
    case "regularity":
      return {
        label,
        value: m?.monthsPositive == null ? dash : `${m.monthsPositive} / ${m.monthsCounted}`,
      };
    case "recent":
      return { label, value: or(m?.recentPnlUsd, (v) => compactDollars(v, true)) };
    case "drawdown":
      return { label, value: or(m?.maxDrawdownPct, drawdown) };
    case "currentDrawdown":
      return { label, value: or(m?.currentDrawdownPct, drawdown) };
    case "underwater":
      return { label, value: or(m?.longestUnderwaterDays, days) };
    case "bestMonth":
      return { label, value: or(m?.bestMonthShare, (v) => percentage(v)) };
    case "linearity":
      return { label, value: or(m?.linearity, (v) => fixed(v, 2)) };
    case "history":
      return { label, value: or(m?.historyDays, days) };
    case "pnl":
      return { label, value: or(m?.pnlUsd, (v) => compactDollars(v, true)) };
    case "accountValue":
      return { label, value: compactDollars(row.accountValue) };
  }
}

const CONTEXT: readonly LongRunSortKey[] = ["drawdown", "recent", "regularity", "history"];

export function longRunCell(row: LongRunRow, source: TraderSource, sort: LongRunSort): PhoneCell {
  if (!row.longRun) {
    return {
      main: null,
      facts: [],
      note: `Lecture impossible${row.error ? ` : ${row.error}` : ""}`,
    };
  }
  return {
    main: longRunFact(row, source, sort.key),
    facts: CONTEXT.filter((k) => k !== sort.key).map((k) => longRunFact(row, source, k)),
    note: row.previous ? `chiffres du ${dateText(row.readAt)}` : null,
  };
}

export function everyoneCell(
  t: EveryoneTrader,
  read: LongRunRead | undefined,
  sort: EveryoneSort,
  valueLabel: string,
  columnLabel: (key: string) => string,
  columnFormat: (key: string, v: number) => string,
): PhoneCell {
  const value = { label: valueLabel, value: compactDollars(t.value) };
  const months = {
    label: "Mois positifs (lus)",
    value:
      read?.ok && read.monthsPositive !== null
        ? `${read.monthsPositive} / ${read.monthsCounted}`
        : dash,
  };
  const dd = {
    label: "Drawdown max (lus)",
    value: read?.ok && read.maxDrawdownPct !== null ? drawdown(read.maxDrawdownPct) : dash,
  };
  let main: CellFact = value;
  if (sort.key === "months") main = months;
  else if (sort.key === "drawdown") main = dd;
  else if (sort.key.startsWith("figure:")) {
    const key = sort.key.slice("figure:".length);
    const v = t.figures[key];
    main = {
      label: columnLabel(key),
      value: v === null || v === undefined ? dash : columnFormat(key, v),
    };
  }
  const facts = [value, months, dd].filter((f) => f.label !== main.label);
  const note = !read
    ? "Pas encore lu dans la durée."
    : !read.ok || read.monthsPositive === null
      ? "Lecture impossible, ou moins d'un mois d'activité."
      : null;
  return { main, facts, note };
}
