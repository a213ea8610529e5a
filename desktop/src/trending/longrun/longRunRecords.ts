import {
  array,
  field,
  flag,
  isPlainObject,
  number,
  oneOf,
  text,
  unexpected,
} from "../../foundation/readers";
import { integer, listOf, optionalField, orNull } from "../../foundation/recordReaders";
import {
  type CaptureInfo,
  day,
  isWalletAddress,
  TRADER_SOURCES,
  type TraderSource,
} from "../traderRecords";

// Records of the long-run and full-list calls, read field by field; one bad value rejects the
// whole answer.

const nullableNumber = orNull(number);
const nullableInteger = orNull(integer);
const nullableText = orNull(text);

function source(value: unknown): TraderSource {
  return oneOf(value, TRADER_SOURCES, "source inconnue");
}

const TRADER_ID = /^[A-Za-z0-9]{4,40}$/;
/** A wallet address lower-cased, or a platform's id as it stands. */
export function traderId(value: unknown): string {
  const read = text(value);
  if (isWalletAddress(read)) return read.toLowerCase();
  if (!TRADER_ID.test(read)) throw unexpected("identifiant de trader attendu");
  return read;
}

function captureInfo(v: unknown): CaptureInfo {
  return {
    day: day(field(v, "day")),
    capturedAt: number(field(v, "capturedAt")),
    rows: integer(field(v, "rows")),
  };
}

export interface LongRunMeasures {
  readonly asOf: number;
  readonly since: number | null;
  readonly historyDays: number | null;
  readonly pnlUsd: number | null;
  readonly monthsCounted: number;
  readonly monthsPositive: number | null;
  readonly monthsFlat: number;
  readonly earlierMonthsCounted: number;
  readonly earlierMonthsPositive: number | null;
  readonly recentMonthsCounted: number;
  readonly recentMonthsPositive: number | null;
  readonly recentPnlUsd: number | null;
  readonly bestMonthShare: number | null;
  readonly maxDrawdownPct: number | null;
  readonly currentDrawdownPct: number | null;
  readonly longestUnderwaterDays: number | null;
  readonly linearity: number | null;
  readonly base: "perp" | "whole" | null;
}
export function readLongRunMeasures(v: unknown): LongRunMeasures {
  return {
    asOf: number(field(v, "asOf")),
    since: nullableNumber(field(v, "since")),
    historyDays: nullableNumber(field(v, "historyDays")),
    pnlUsd: nullableNumber(field(v, "pnlUsd")),
    monthsCounted: integer(field(v, "monthsCounted")),
    monthsPositive: nullableInteger(field(v, "monthsPositive")),
    monthsFlat: integer(field(v, "monthsFlat")),
    earlierMonthsCounted: integer(field(v, "earlierMonthsCounted")),
    earlierMonthsPositive: nullableInteger(field(v, "earlierMonthsPositive")),
    recentMonthsCounted: integer(field(v, "recentMonthsCounted")),
    recentMonthsPositive: nullableInteger(field(v, "recentMonthsPositive")),
    recentPnlUsd: nullableNumber(field(v, "recentPnlUsd")),
    bestMonthShare: nullableNumber(field(v, "bestMonthShare")),
    maxDrawdownPct: nullableNumber(field(v, "maxDrawdownPct")),
    currentDrawdownPct: nullableNumber(field(v, "currentDrawdownPct")),
    longestUnderwaterDays: nullableNumber(field(v, "longestUnderwaterDays")),
    linearity: nullableNumber(field(v, "linearity")),
    base: orNull((b) => oneOf(b, ["perp", "whole"], "base inconnu"))(field(v, "base")),
  };
}

export interface LongRunCurve extends LongRunMeasures {
  readonly curve: readonly (readonly [number, number])[];
  readonly notes: readonly string[];
}
function point(v: unknown): readonly [number, number] {
  if (!Array.isArray(v) || v.length !== 2) throw unexpected("point de courbe attendu");
  return [number(v[0]), number(v[1])];
}
export function readLongRunCurve(v: unknown): LongRunCurve {
  return {
    ...readLongRunMeasures(v),
    curve: listOf(point)(field(v, "curve")),
    notes: listOf(text)(field(v, "notes")),
  };
}

export interface ScreenJob {
  readonly state: "idle" | "running" | "done";
  readonly startedAt: number | null;
  readonly captureDay: string | null;
  readonly total: number;
  readonly read: number;
  readonly failed: number;
  readonly current: string | null;
  readonly etaMs: number | null;
  readonly completedAt: number | null;
  readonly error: string | null;
}
export function readScreenJob(v: unknown): ScreenJob {
  return {
    state: oneOf(field(v, "state"), ["idle", "running", "done"], "état du crible inconnu"),
    startedAt: nullableNumber(field(v, "startedAt")),
    captureDay: orNull(day)(field(v, "captureDay")),
    total: integer(field(v, "total")),
    read: integer(field(v, "read")),
    failed: integer(field(v, "failed")),
    current: orNull(traderId)(field(v, "current")),
    etaMs: nullableNumber(field(v, "etaMs")),
    completedAt: nullableNumber(field(v, "completedAt")),
    error: optionalField(v, "error", nullableText, null),
  };
}

export interface LongRunRow {
  readonly address: string;
  readonly displayName: string | null;
  readonly accountValue: number;
  readonly readAt: number;
  readonly previous: boolean;
  readonly status: "ok" | "failed";
  readonly error: string | null;
  readonly longRun: LongRunMeasures | null;
}
export function readLongRunRow(v: unknown): LongRunRow {
  const status = oneOf(field(v, "status"), ["ok", "failed"], "état d'analyse inconnu");
  const longRun = orNull(readLongRunMeasures)(field(v, "longRun"));
  if (status === "ok" && longRun === null) throw unexpected("mesures dans la durée manquantes");
  return {
    address: traderId(field(v, "address")),
    displayName: nullableText(field(v, "displayName")),
    accountValue: number(field(v, "accountValue")),
    readAt: number(field(v, "readAt")),
    previous: flag(field(v, "previous")),
    status,
    error: nullableText(field(v, "error")),
    longRun,
  };
}

export interface LongRunList {
  readonly source: TraderSource;
  readonly sourceLabel: string;
  readonly capture: CaptureInfo | null;
  readonly universe: { readonly size: number; readonly description: string };
  readonly screen: ScreenJob | null;
  readonly rows: readonly LongRunRow[];
  readonly disclaimer: string;
}
export function readLongRunList(v: unknown): LongRunList {
  const universe = field(v, "universe");
  return {
    source: source(field(v, "source")),
    sourceLabel: text(field(v, "sourceLabel")),
    capture: orNull(captureInfo)(field(v, "capture")),
    universe: {
      size: integer(field(universe, "size")),
      description: text(field(universe, "description")),
    },
    screen: orNull(readScreenJob)(field(v, "screen")),
    rows: listOf(readLongRunRow)(field(v, "rows")),
    disclaimer: text(field(v, "disclaimer")),
  };
}

export interface LongRunTrader {
  readonly source: TraderSource;
  readonly sourceLabel: string;
  readonly id: string;
  readonly displayName: string | null;
  readonly readAt: number;
  readonly longRun: LongRunCurve;
  readonly disclaimer: string;
}
export function readLongRunTrader(v: unknown): LongRunTrader {
  return {
    source: source(field(v, "source")),
    sourceLabel: text(field(v, "sourceLabel")),
    id: traderId(field(v, "id")),
    displayName: nullableText(field(v, "displayName")),
    readAt: number(field(v, "readAt")),
    longRun: readLongRunCurve(field(v, "longRun")),
    disclaimer: text(field(v, "disclaimer")),
  };
}

export interface EveryoneTrader {
  readonly id: string;
  readonly name: string | null;
  readonly value: number;
  readonly gained: boolean;
  readonly figures: Readonly<Record<string, number | null>>;
}
function readEveryoneTrader(columns: readonly string[]) {
  return (v: unknown): EveryoneTrader => {
    if (!Array.isArray(v) || v.length !== 4 + columns.length) {
      throw unexpected("ligne de la liste inattendue");
    }
    const figures: Record<string, number | null> = {};
    columns.forEach((c, k) => {
      figures[c] = nullableNumber(v[4 + k]);
    });
    return {
      id: traderId(v[0]),
      name: nullableText(v[1]),
      value: number(v[2]),
      gained: integer(v[3]) === 1,
      figures,
    };
  };
}

export interface LongRunRead {
  readonly readAt: number;
  readonly ok: boolean;
  readonly monthsPositive: number | null;
  readonly monthsCounted: number;
  readonly maxDrawdownPct: number | null;
  readonly pnlUsd: number | null;
  readonly historyDays: number | null;
  readonly linearity: number | null;
}
function readRead(v: unknown): LongRunRead {
  if (!Array.isArray(v) || v.length !== 8) throw unexpected("lecture inattendue");
  return {
    readAt: number(v[0]),
    ok: integer(v[1]) === 1,
    monthsPositive: nullableInteger(v[2]),
    monthsCounted: integer(v[3]),
    maxDrawdownPct: nullableNumber(v[4]),
    pnlUsd: nullableNumber(v[5]),
    historyDays: nullableNumber(v[6]),
    linearity: nullableNumber(v[7]),
  };
}
export function readReads(v: unknown): ReadonlyMap<string, LongRunRead> {
  if (!isPlainObject(v)) throw unexpected("lectures attendues");
  const out = new Map<string, LongRunRead>();
  for (const [id, read] of Object.entries(v)) out.set(traderId(id), readRead(read));
  return out;
}

export interface ReadQueue {
  readonly pending: number;
  readonly current: string | null;
  readonly listing: boolean;
  /** The service's instant of the latest ask, on the service's clock. */
  readonly askedAt: number | null;
}
export function readReadQueue(v: unknown): ReadQueue {
  return {
    pending: integer(field(v, "pending")),
    current: orNull(traderId)(field(v, "current")),
    listing: flag(field(v, "listing")),
    askedAt: optionalField(v, "askedAt", nullableNumber, null),
  };
}

export interface EveryoneList {
  readonly source: TraderSource;
  readonly sourceLabel: string;
  readonly day: string | null;
  readonly listedAt: number | null;
  readonly columns: readonly string[];
  readonly rows: readonly EveryoneTrader[];
  readonly reads: ReadonlyMap<string, LongRunRead>;
  readonly asked: ReadQueue;
  readonly disclaimer: string;
}
export function readEveryoneList(v: unknown): EveryoneList {
  const columns = listOf(text)(field(v, "columns"));
  return {
    source: source(field(v, "source")),
    sourceLabel: text(field(v, "sourceLabel")),
    day: orNull(day)(field(v, "day")),
    listedAt: nullableNumber(field(v, "listedAt")),
    columns,
    rows: array(field(v, "rows")).map(readEveryoneTrader(columns)),
    reads: readReads(field(v, "reads")),
    asked: readReadQueue(field(v, "asked")),
    disclaimer: text(field(v, "disclaimer")),
  };
}

export interface ReadsAnswer {
  readonly reads: ReadonlyMap<string, LongRunRead>;
  readonly asked: ReadQueue;
}
export function readReadsAnswer(v: unknown): ReadsAnswer {
  return { reads: readReads(field(v, "reads")), asked: readReadQueue(field(v, "asked")) };
}
