import {
  array,
  decimalText,
  field,
  flag,
  isPlainObject,
  number,
  oneOf,
  text,
  unexpected,
} from "../../foundation/readers";
import { integer, listOf, object } from "../../foundation/recordReaders";
import { type Report, readReport } from "../backtests/runRecords";

export const LIVE_STATUSES = ["running", "stopped"] as const;
export type LiveStatus = (typeof LIVE_STATUSES)[number];
export const STOP_KINDS = ["user", "stop_all", "kill_switch", "start_failed", "error"] as const;
export type StopKind = (typeof STOP_KINDS)[number];
export const EVENT_KINDS = ["start", "resume", "stop", "close", "closed_outside", "note"] as const;
export type EventKind = (typeof EVENT_KINDS)[number];
export const EVENT_ACTIONS = ["entry", "exit", "skip", "levels"] as const;
export type EventAction = (typeof EVENT_ACTIONS)[number];
export const ORDER_STATUSES = ["confirmed", "refused", "not_placed", "unknown"] as const;
export type OrderStatus = (typeof ORDER_STATUSES)[number];
export const SIDES = ["long", "short"] as const;
export type Side = (typeof SIDES)[number];
export const DIRECTIONS = ["above", "below"] as const;
export type Direction = (typeof DIRECTIONS)[number];

export const stopKindLabel: Record<StopKind, string> = {
  user: "à ta demande",
  stop_all: "tous les directs arrêtés",
  kill_switch: "arrêt d'urgence",
  start_failed: "démarrage ou reprise impossible",
  error: "erreur",
};
export const orderStatusLabel: Record<OrderStatus, string> = {
  confirmed: "confirmé",
  refused: "refusé",
  not_placed: "non passé",
  unknown: "résultat inconnu",
};
const exitReasonLabels: Record<string, string> = {
  stop: "stop",
  target: "objectif",
  exit_rule: "règle de sortie",
  time: "durée maximale",
  liquidation: "liquidation",
  stopped: "arrêt du direct",
  levels: "niveaux du mauvais côté",
  end: "fin de période",
};
/** A known exit reason in words; any other text as it is. */
export function exitReasonLabel(reason: string): string {
  return exitReasonLabels[reason] ?? reason;
}

export const SIMULATOR_LABEL = "Simulateur ZivaV, compte fictif";

/** An optional key: missing or null gives null. */
function opt<T>(record: unknown, name: string, read: (value: unknown) => T): T | null {
  if (!isPlainObject(record)) throw unexpected("objet attendu");
  const value = record[name];
  return value === undefined || value === null ? null : read(value);
}
function optOr<T>(record: unknown, name: string, read: (value: unknown) => T, fallback: T): T {
  return opt(record, name, read) ?? fallback;
}
function whole(value: unknown): number {
  if (typeof value !== "number" || !Number.isInteger(value))
    throw unexpected("nombre entier attendu");
  return value;
}
const enumOf =
  <const T extends string>(allowed: readonly T[], label: string) =>
  (value: unknown): T =>
    oneOf(value, allowed, `${label} inconnu`);

export interface LatencyStat {
  readonly count: number;
  readonly median: number;
  readonly p90: number;
  readonly min: number;
  readonly max: number;
}
const readLatency = (v: unknown): LatencyStat => ({
  count: whole(field(v, "count")),
  median: number(field(v, "median")),
  p90: number(field(v, "p90")),
  min: number(field(v, "min")),
  max: number(field(v, "max")),
});
export const LATENCY_STEPS = ["candles", "decision", "execution", "confirmation", "total"] as const;
export const TOUCH_STEPS = ["feed", "decision", "execution", "confirmation", "total"] as const;
type Latencies<K extends string> = Readonly<Record<K, LatencyStat | null>>;
function readLatencies<K extends string>(v: unknown, keys: readonly K[]): Latencies<K> {
  const out = {} as Record<K, LatencyStat | null>;
  for (const k of keys) out[k] = v === null ? null : opt(v, k, readLatency);
  return out;
}

export interface PriceGap {
  readonly count: number;
  readonly meanBps: number;
  readonly medianBps: number;
  readonly worstBps: number;
  readonly bestBps: number;
  readonly adverseShare: number;
}

export interface LiveFigures {
  readonly report: Report;
  readonly capital: number;
  readonly equity: number | null;
  readonly returnPct: number | null;
  readonly unrealizedPnl: number | null;
  readonly latency: Latencies<(typeof LATENCY_STEPS)[number]>;
  readonly touchLatency: Latencies<(typeof TOUCH_STEPS)[number]> | null;
  readonly priceGap: PriceGap | null;
  readonly slippageBps: number;
  readonly skipped: Readonly<Record<string, number>>;
}
function readFigures(v: unknown): LiveFigures {
  const skipped: Record<string, number> = {};
  const rawSkipped = field(v, "skipped");
  if (isPlainObject(rawSkipped))
    for (const [k, n] of Object.entries(rawSkipped)) skipped[k] = whole(n);
  return {
    report: readReport(field(v, "report")),
    capital: number(field(v, "capital")),
    equity: opt(v, "equity", number),
    returnPct: opt(v, "returnPct", number),
    unrealizedPnl: opt(v, "unrealizedPnl", number),
    latency: readLatencies(object(field(v, "latency")), LATENCY_STEPS),
    touchLatency: opt(v, "touchLatency", (t) => readLatencies(object(t), TOUCH_STEPS)),
    priceGap: opt(v, "priceGap", (g) => ({
      count: whole(field(g, "count")),
      meanBps: number(field(g, "meanBps")),
      medianBps: number(field(g, "medianBps")),
      worstBps: number(field(g, "worstBps")),
      bestBps: number(field(g, "bestBps")),
      adverseShare: number(field(g, "adverseShare")),
    })),
    slippageBps: number(field(v, "slippageBps")),
    skipped,
  };
}

export interface LiveCounts {
  readonly closes: number;
  readonly signals: number;
  readonly entries: number;
  readonly exits: number;
  readonly missed: number;
  readonly armed: number;
  readonly touches: number;
}
function readCounts(v: unknown): LiveCounts {
  return {
    closes: whole(field(v, "closes")),
    signals: whole(field(v, "signals")),
    entries: whole(field(v, "entries")),
    exits: whole(field(v, "exits")),
    missed: whole(field(v, "missed")),
    armed: optOr(v, "armed", whole, 0),
    touches: optOr(v, "touches", whole, 0),
  };
}

export interface LiveStop {
  readonly kind: StopKind;
  readonly message: string;
}
const readStop = (v: unknown): LiveStop => ({
  kind: enumOf(STOP_KINDS, "arrêt")(field(v, "kind")),
  message: text(field(v, "message")),
});

export interface LivePosition {
  readonly entryId: string;
  readonly side: Side;
  readonly openedAt: number;
  readonly entryPrice: number;
  readonly quantity: string;
  readonly stop: number;
  readonly target: number | null;
  readonly risk: number;
  readonly riskPct: number | null;
  readonly markPrice: number | null;
  readonly unrealizedPnl: number | null;
  readonly candlesHeld: number | null;
  readonly maxCandles: number | null;
  readonly followsTarget: boolean;
}
function readPosition(v: unknown): LivePosition {
  return {
    entryId: text(field(v, "entryId")),
    side: enumOf(SIDES, "sens")(field(v, "side")),
    openedAt: whole(field(v, "openedAt")),
    entryPrice: number(field(v, "entryPrice")),
    quantity: decimalText(field(v, "quantity")),
    stop: number(field(v, "stop")),
    target: opt(v, "target", number),
    risk: number(field(v, "risk")),
    riskPct: opt(v, "riskPct", number),
    markPrice: opt(v, "markPrice", number),
    unrealizedPnl: opt(v, "unrealizedPnl", number),
    candlesHeld: opt(v, "candlesHeld", whole),
    maxCandles: opt(v, "maxCandles", whole),
    followsTarget: flag(field(v, "followsTarget")),
  };
}

export interface ArmedEntry {
  readonly entryId: string;
  readonly side: Side;
  readonly direction: Direction;
  readonly level: number;
  readonly closeMs: number;
  readonly untilMs: number;
}
const readArmed = (v: unknown): ArmedEntry => ({
  entryId: text(field(v, "entryId")),
  side: enumOf(SIDES, "sens")(field(v, "side")),
  direction: enumOf(DIRECTIONS, "sens du niveau")(field(v, "direction")),
  level: number(field(v, "level")),
  closeMs: whole(field(v, "closeMs")),
  untilMs: whole(field(v, "untilMs")),
});

export interface LiveTrade {
  readonly entryId: string;
  readonly side: Side;
  readonly openedAt: number;
  readonly entryPrice: number;
  readonly size: number;
  readonly stop: number;
  readonly target: number | null;
  readonly closedAt: number;
  readonly exitPrice: number;
  readonly exitReason: string;
  readonly net: number;
  readonly fees: number;
  readonly r: number;
  readonly riskPct: number | null;
  readonly referenceEntry: number | null;
  readonly triggerLevel: number | null;
}
function readTrade(v: unknown): LiveTrade {
  return {
    entryId: text(field(v, "entryId")),
    side: enumOf(SIDES, "sens")(field(v, "side")),
    openedAt: whole(field(v, "openedAt")),
    entryPrice: number(field(v, "entryPrice")),
    size: number(field(v, "size")),
    stop: number(field(v, "stop")),
    target: opt(v, "target", number),
    closedAt: whole(field(v, "closedAt")),
    exitPrice: number(field(v, "exitPrice")),
    exitReason: text(field(v, "exitReason")),
    net: number(field(v, "net")),
    fees: number(field(v, "fees")),
    r: number(field(v, "r")),
    riskPct: opt(v, "riskPct", number),
    referenceEntry: opt(v, "referenceEntry", number),
    triggerLevel: opt(v, "triggerLevel", number),
  };
}

export interface LiveOrder {
  readonly kind: string;
  readonly status: OrderStatus;
  readonly message: string;
  readonly orderId: string | null;
  readonly refusals: readonly { code: string; message: string }[];
  readonly price: string | null;
}
export interface LiveEvent {
  readonly seq: number;
  readonly atMs: number;
  readonly kind: EventKind;
  readonly closeMs: number | null;
  readonly action: EventAction | null;
  readonly entryId: string | null;
  readonly reason: string | null;
  readonly text: string | null;
  readonly price: string | null;
  readonly orders: readonly LiveOrder[];
  readonly trade: LiveTrade | null;
  readonly trigger: {
    direction: Direction;
    level: number;
    mid: string | null;
    quoteMs: number | null;
  } | null;
  readonly armed: boolean;
}
export function readEvent(v: unknown): LiveEvent {
  const rawOrders = isPlainObject(v) && Array.isArray(v.orders) ? v.orders : [];
  return {
    seq: whole(field(v, "seq")),
    atMs: whole(field(v, "atMs")),
    kind: enumOf(EVENT_KINDS, "événement")(field(v, "kind")),
    closeMs: opt(v, "closeMs", whole),
    action: opt(v, "action", enumOf(EVENT_ACTIONS, "action")),
    entryId: opt(v, "entryId", text),
    reason: opt(v, "reason", text),
    text: opt(v, "text", text),
    price: opt(v, "price", text),
    orders: rawOrders.filter(isPlainObject).map((o) => ({
      kind: text(field(o, "kind")),
      status: enumOf(ORDER_STATUSES, "issue")(field(o, "status")),
      message: text(field(o, "message")),
      orderId: opt(o, "orderId", text),
      refusals: array(field(o, "refusals")).map((r) => ({
        code: text(field(r, "code")),
        message: text(field(r, "message")),
      })),
      price: opt(o, "price", text),
    })),
    trade: opt(v, "trade", readTrade),
    trigger: opt(v, "trigger", (t) => ({
      direction: enumOf(DIRECTIONS, "sens du niveau")(field(t, "direction")),
      level: number(field(t, "level")),
      mid: opt(t, "mid", text),
      quoteMs: opt(t, "quoteMs", whole),
    })),
    armed: isPlainObject(v) && Array.isArray(v.armed),
  };
}

export interface LiveRunSummary {
  readonly id: string;
  readonly strategyId: string;
  readonly version: number;
  readonly name: string;
  readonly market: string;
  readonly timeframe: string;
  readonly status: LiveStatus;
  readonly createdMs: number;
  readonly startedMs: number | null;
  readonly stoppedMs: number | null;
  readonly stop: LiveStop | null;
  readonly capital: string;
  readonly account: string;
  readonly counts: LiveCounts | null;
  readonly figures: LiveFigures | null;
}

export interface LiveRun extends LiveRunSummary {
  readonly fingerprint: string | null;
  readonly nextCloseMs: number | null;
  readonly lastCloseMs: number | null;
  readonly position: LivePosition | null;
  readonly pending: boolean;
  readonly waiting: string | null;
  readonly armed: readonly ArmedEntry[];
  readonly trades: readonly LiveTrade[];
  readonly events: readonly LiveEvent[];
  readonly curve: readonly (readonly [number, number])[];
  readonly description: readonly string[];
  readonly notes: readonly string[];
  readonly accountLabel: string;
}

function readSummaryFields(v: unknown): LiveRunSummary {
  const settings = isPlainObject(v) && isPlainObject(v.settings) ? v.settings : {};
  const capital = isPlainObject(v) && v.capital !== undefined ? v.capital : settings.capital;
  const account = isPlainObject(v) && typeof v.account === "string" ? v.account : settings.account;
  return {
    id: text(field(v, "id")),
    strategyId: text(field(v, "strategyId")),
    version: whole(field(v, "version")),
    name: text(field(v, "name")),
    market: text(field(v, "market")),
    timeframe: text(field(v, "timeframe")),
    status: enumOf(LIVE_STATUSES, "état")(field(v, "status")),
    createdMs: whole(field(v, "createdMs")),
    startedMs: opt(v, "startedMs", whole),
    stoppedMs: opt(v, "stoppedMs", whole),
    stop: opt(v, "stop", readStop),
    capital: decimalText(capital),
    account: typeof account === "string" ? account : "simulator",
    counts: opt(v, "counts", readCounts),
    figures: opt(v, "figures", readFigures),
  };
}

export function readRunSummaryRecord(v: unknown): LiveRunSummary {
  return readSummaryFields(v);
}

export function readLiveRun(v: unknown): LiveRun {
  const label = isPlainObject(v) ? v.accountLabel : undefined;
  const armed = isPlainObject(v) && Array.isArray(v.armed) ? v.armed : [];
  const list = (name: string) =>
    isPlainObject(v) && Array.isArray(v[name]) ? (v[name] as unknown[]) : [];
  return {
    ...readSummaryFields(v),
    fingerprint: opt(v, "fingerprint", text),
    nextCloseMs: opt(v, "nextCloseMs", whole),
    lastCloseMs: opt(v, "lastCloseMs", whole),
    position: opt(v, "position", readPosition),
    pending: isPlainObject(v) && v.pending === true,
    waiting: opt(v, "waiting", text),
    armed: armed.map(readArmed),
    trades: listOf(readTrade)(field(v, "trades")),
    events: listOf(readEvent)(field(v, "events")),
    curve: listOf((p) => {
      const pair = array(p);
      return [whole(pair[0]), number(pair[1])] as const;
    })(field(v, "curve")),
    description: list("description").map(text),
    notes: list("notes").map(text),
    accountLabel: typeof label === "string" ? label : SIMULATOR_LABEL,
  };
}

export interface LiveAccount {
  readonly id: string;
  readonly label: string;
  readonly held: boolean;
}
export interface StreamState {
  readonly connected: boolean;
}
export interface LiveOverview {
  readonly service: { where: string; alwaysOn: boolean } | null;
  readonly running: readonly LiveRun[];
  readonly runs: readonly LiveRunSummary[];
  readonly maxRunning: number;
  readonly accounts: readonly LiveAccount[];
  readonly stream: StreamState | null;
}
export function readOverview(v: unknown): LiveOverview {
  return {
    service: opt(v, "service", (s) => ({
      where: text(field(s, "where")),
      alwaysOn: flag(field(s, "alwaysOn")),
    })),
    running: listOf(readLiveRun)(field(v, "running")),
    runs: listOf(readRunSummaryRecord)(field(v, "runs")),
    maxRunning: integer(field(v, "maxRunning")),
    accounts: optOr(
      v,
      "accounts",
      listOf((a) => ({
        id: text(field(a, "id")),
        label: text(field(a, "label")),
        held: flag(field(a, "held")),
      })),
      [],
    ),
    stream: opt(v, "stream", (s) => ({ connected: flag(field(s, "connected")) })),
  };
}

export interface TradeOutcome {
  readonly entryPrice: number;
  readonly exitPrice: number;
  readonly exitReason: string;
  readonly r: number;
}
const readOutcome = (v: unknown): TradeOutcome => ({
  entryPrice: number(field(v, "entryPrice")),
  exitPrice: number(field(v, "exitPrice")),
  exitReason: text(field(v, "exitReason")),
  r: number(field(v, "r")),
});
export interface LiveComparison {
  readonly fromMs: number;
  readonly toMs: number;
  readonly closes: number;
  readonly identical: boolean;
  readonly same: number;
  readonly pairs: readonly {
    openedAt: number;
    entryId: string;
    side: Side;
    backtest: TradeOutcome;
    live: TradeOutcome | null;
    nextOpen: number;
    onTouch: boolean;
    entryGapBps: number | null;
    openGapBps: number | null;
  }[];
  readonly onlyLive: readonly { openedAt: number; entryId: string; open: boolean }[];
  readonly onlyBacktest: readonly { openedAt: number; entryId: string; side: Side }[];
  readonly backtest: { trades: number; report: Report };
  readonly liveTrades: number;
  readonly notes: readonly string[];
}
export function readComparison(v: unknown): LiveComparison {
  return {
    fromMs: whole(field(v, "fromMs")),
    toMs: whole(field(v, "toMs")),
    closes: whole(field(v, "closes")),
    identical: flag(field(v, "identical")),
    same: whole(field(v, "same")),
    pairs: listOf((p) => ({
      openedAt: whole(field(p, "openedAt")),
      entryId: text(field(p, "entryId")),
      side: enumOf(SIDES, "sens")(field(p, "side")),
      backtest: readOutcome(field(p, "backtest")),
      live: opt(p, "live", readOutcome),
      nextOpen: number(field(p, "nextOpen")),
      onTouch: isPlainObject(p) && p.onTouch === true,
      entryGapBps: opt(p, "entryGapBps", number),
      openGapBps: opt(p, "openGapBps", number),
    }))(field(v, "pairs")),
    onlyLive: listOf((p) => ({
      openedAt: whole(field(p, "openedAt")),
      entryId: text(field(p, "entryId")),
      open: flag(field(p, "open")),
    }))(field(v, "onlyLive")),
    onlyBacktest: listOf((p) => ({
      openedAt: whole(field(p, "openedAt")),
      entryId: text(field(p, "entryId")),
      side: enumOf(SIDES, "sens")(field(p, "side")),
    }))(field(v, "onlyBacktest")),
    backtest: {
      trades: whole(field(field(v, "backtest"), "trades")),
      report: readReport(field(field(v, "backtest"), "report")),
    },
    liveTrades: whole(field(v, "liveTrades")),
    notes: listOf(text)(field(v, "notes")),
  };
}

export interface EventsPage {
  readonly events: readonly LiveEvent[];
  readonly next: number | null;
}
export function readEventsPage(v: unknown): EventsPage {
  return { events: listOf(readEvent)(field(v, "events")), next: opt(v, "next", whole) };
}
