import { field, flag, number, oneOf, signedDecimalText, text } from "../../foundation/readers";
import { integer, listOf, object, optionalField, orNull } from "../../foundation/recordReaders";

// The live copy's records as the engine sends them. Money, sizes and positions are signed: a
// losing copy, a short position or a negative gap must read like any other.

export const STOP_KINDS = [
  "user",
  "auto_stop",
  "kill_switch",
  "engine_stopped",
  "start_failed",
  "error",
] as const;
export type StopKind = (typeof STOP_KINDS)[number];
export const STOP_LABELS: Record<StopKind, string> = {
  user: "à ta demande",
  auto_stop: "arrêt automatique",
  kill_switch: "arrêt d'urgence",
  engine_stopped: "arrêt du moteur",
  start_failed: "démarrage ou reprise impossible",
  error: "erreur",
};

export const EVENT_KINDS = [
  "trader",
  "take_up",
  "resync",
  "return",
  "closed_outside",
  "start",
  "stop",
  "note",
] as const;
export type EventKind = (typeof EVENT_KINDS)[number];

export const ORDER_STATUSES = ["confirmed", "refused", "not_placed", "unknown"] as const;
export type OrderStatus = (typeof ORDER_STATUSES)[number];
export const ORDER_STATUS_LABELS: Record<OrderStatus, string> = {
  confirmed: "confirmé",
  refused: "refusé",
  not_placed: "non passé",
  unknown: "résultat inconnu",
};
export const ACTIONS = ["open", "add", "reduce", "close"] as const;
export type Action = (typeof ACTIONS)[number];
export const ACTION_LABELS: Record<Action, string> = {
  open: "Ouverture",
  add: "Ajout",
  reduce: "Réduction",
  close: "Fermeture",
};

export type LiveOrder = {
  action: Action;
  status: OrderStatus;
  quantity: string | null;
  percent: number | null;
  price: string | null;
  message: string;
  cut: string | null;
};

export type LiveEvent = {
  seq: number;
  kind: EventKind;
  atMs: number;
  market: string | null;
  trader: {
    side: "buy" | "sell" | null;
    size: string | null;
    price: string | null;
    positionAfter: number | null;
  } | null;
  orders: LiveOrder[];
  skip: { code: string; message: string } | null;
  note: string | null;
  totalMs: number | null;
};

export type LivePosition = {
  market: string;
  traderSize: number | null;
  copySize: string | null;
  excluded: boolean;
  setAside: string | null;
};

export type LiveFigures = {
  capital: string;
  equity: string;
  realizedPnl: string;
  unrealizedPnl: string;
  fees: string;
  returnPct: number;
  traderReturnPct: number | null;
  referencePct: number | null;
  gapPoints: number | null;
};

export type LiveCopy = {
  id: string;
  address: string;
  status: "running" | "stopped";
  startedMs: number;
  stoppedMs: number | null;
  pausedMs: number | null;
  stop: { kind: StopKind; message: string } | null;
  connectorLabel: string;
  figures: LiveFigures;
  positions: LivePosition[];
  events: LiveEvent[];
  notes: string[];
};

export type LiveSummary = {
  id: string;
  address: string;
  status: "running" | "stopped";
  startedMs: number;
  stop: { kind: StopKind; message: string } | null;
  returnPct: number;
  traderFills: number;
};

export type LiveOverview = {
  active: LiveCopy | null;
  copies: LiveSummary[];
  simulator: { connected: boolean; reservedBy: string | null; killSwitch: boolean };
};

export type Finding = { level: "ok" | "warn" | "block"; message: string };
export type Preflight = {
  address: string;
  sizingValue: number | null;
  ratio: number | null;
  findings: Finding[];
  positions: {
    market: string;
    size: number;
    copyNotional: number;
    leverage: number;
    leftOut: string | null;
  }[];
  margin: number | null;
  marginShare: number | null;
};

const nullableText = orNull(text);
const nullableNumber = orNull(number);
const status = (v: unknown) => oneOf(v, ["running", "stopped"] as const, "état de la copie");

function readStop(v: unknown): { kind: StopKind; message: string } | null {
  if (v === null || v === undefined) return null;
  return { kind: oneOf(field(v, "kind"), STOP_KINDS, "arrêt"), message: text(field(v, "message")) };
}

function readOrder(v: unknown): LiveOrder {
  return {
    action: oneOf(field(v, "action"), ACTIONS, "action d'ordre"),
    status: oneOf(field(v, "status"), ORDER_STATUSES, "statut d'ordre"),
    quantity: optionalField(v, "quantity", orNull(signedDecimalText), null),
    percent: optionalField(v, "percent", orNull(integer), null),
    price: optionalField(v, "price", orNull(signedDecimalText), null),
    message: optionalField(v, "message", text, ""),
    cut: optionalField(v, "cut", nullableText, null),
  };
}

export function readEvent(v: unknown): LiveEvent {
  const trader = optionalField(v, "trader", orNull(object), null);
  const latency = optionalField(v, "latency", orNull(object), null);
  const skip = optionalField(v, "skip", orNull(object), null);
  return {
    seq: integer(field(v, "seq")),
    kind: oneOf(field(v, "kind"), EVENT_KINDS, "événement"),
    atMs: number(field(v, "atMs")),
    market: optionalField(v, "market", nullableText, null),
    trader: trader
      ? {
          side: optionalField(
            trader,
            "side",
            orNull((s) => oneOf(s, ["buy", "sell"] as const, "sens")),
            null,
          ),
          size: optionalField(trader, "size", orNull(signedDecimalText), null),
          price: optionalField(trader, "price", orNull(signedDecimalText), null),
          positionAfter: optionalField(trader, "positionAfter", nullableNumber, null),
        }
      : null,
    orders: optionalField(v, "orders", listOf(readOrder), []),
    skip: skip ? { code: text(field(skip, "code")), message: text(field(skip, "message")) } : null,
    note: optionalField(v, "note", nullableText, null),
    totalMs: latency ? optionalField(latency, "totalMs", nullableNumber, null) : null,
  };
}

function readPosition(v: unknown): LivePosition {
  const trader = optionalField(v, "trader", orNull(object), null);
  const copy = optionalField(v, "copy", orNull(object), null);
  return {
    market: text(field(v, "market")),
    traderSize: trader ? number(field(trader, "size")) : null,
    copySize: copy ? signedDecimalText(field(copy, "size")) : null,
    excluded: optionalField(v, "excluded", flag, false),
    setAside: optionalField(v, "setAside", nullableText, null),
  };
}

function readFigures(v: unknown): LiveFigures {
  const trader = optionalField(v, "trader", orNull(object), null);
  const traderReturnPct = trader ? optionalField(trader, "returnPct", nullableNumber, null) : null;
  return {
    capital: signedDecimalText(field(v, "capital")),
    equity: signedDecimalText(field(v, "equity")),
    realizedPnl: signedDecimalText(field(v, "realizedPnl")),
    unrealizedPnl: signedDecimalText(field(v, "unrealizedPnl")),
    fees: signedDecimalText(field(v, "fees")),
    returnPct: number(field(v, "returnPct")),
    traderReturnPct,
    referencePct: optionalField(v, "referencePct", nullableNumber, traderReturnPct),
    gapPoints: optionalField(v, "gapPoints", nullableNumber, null),
  };
}

export function readCopy(v: unknown): LiveCopy {
  return {
    id: text(field(v, "id")),
    address: text(field(v, "address")),
    status: status(field(v, "status")),
    startedMs: number(field(v, "startedMs")),
    stoppedMs: optionalField(v, "stoppedMs", nullableNumber, null),
    pausedMs: optionalField(v, "pausedMs", nullableNumber, null),
    stop: readStop(optionalField(v, "stop", (x) => x, null)),
    connectorLabel: optionalField(v, "connectorLabel", text, "Simulateur ZivaV (local)"),
    figures: readFigures(field(v, "figures")),
    positions: optionalField(v, "positions", listOf(readPosition), []),
    events: optionalField(v, "events", listOf(readEvent), []),
    notes: optionalField(v, "notes", listOf(text), []),
  };
}

function readSummary(v: unknown): LiveSummary {
  return {
    id: text(field(v, "id")),
    address: text(field(v, "address")),
    status: status(field(v, "status")),
    startedMs: number(field(v, "startedMs")),
    stop: readStop(optionalField(v, "stop", (x) => x, null)),
    returnPct: number(field(v, "returnPct")),
    traderFills: optionalField(v, "traderFills", integer, 0),
  };
}

export function readOverview(v: unknown): LiveOverview {
  const sim = field(v, "simulator");
  return {
    active: optionalField(v, "active", orNull(readCopy), null),
    copies: optionalField(v, "copies", listOf(readSummary), []),
    simulator: {
      connected: flag(field(sim, "connected")),
      reservedBy: optionalField(sim, "reservedBy", nullableText, null),
      killSwitch: flag(field(sim, "killSwitch")),
    },
  };
}

export function readEventsPage(v: unknown): { events: LiveEvent[]; next: number | null } {
  return {
    events: listOf(readEvent)(field(v, "events")),
    next: optionalField(v, "next", orNull(integer), null),
  };
}

export function readPreflight(v: unknown): Preflight {
  const risk = optionalField(v, "risk", orNull(object), null);
  return {
    address: text(field(v, "address")),
    sizingValue: optionalField(v, "sizingValue", nullableNumber, null),
    ratio: optionalField(v, "ratio", nullableNumber, null),
    findings: listOf((f) => ({
      level: oneOf(field(f, "level"), ["ok", "warn", "block"] as const, "niveau"),
      message: text(field(f, "message")),
    }))(field(v, "findings")),
    positions: listOf((p) => ({
      market: text(field(p, "market")),
      size: number(field(p, "size")),
      copyNotional: number(field(p, "copyNotional")),
      leverage: number(field(p, "leverage")),
      leftOut: optionalField(p, "leftOut", nullableText, null),
    }))(field(v, "positions")),
    margin: risk ? optionalField(risk, "margin", nullableNumber, null) : null,
    marginShare: risk ? optionalField(risk, "marginShare", nullableNumber, null) : null,
  };
}

/** Events newest first, each `seq` once, whatever pages they came in. */
export function mergeEvents(shown: readonly LiveEvent[], more: readonly LiveEvent[]): LiveEvent[] {
  const bySeq = new Map<number, LiveEvent>();
  for (const e of [...shown, ...more]) if (!bySeq.has(e.seq)) bySeq.set(e.seq, e);
  return [...bySeq.values()].sort((a, b) => b.seq - a.seq);
}
