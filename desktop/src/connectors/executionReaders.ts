import {
  array,
  field,
  flag,
  isPlainObject,
  number,
  oneOf,
  text,
  unexpected,
} from "../foundation/readers";

// Exact decimals with a sign and an optional exponent: positions, PnL and sizes can be negative,
// which the shared unsigned reader refuses.
const SIGNED_DECIMAL = /^(-?)(\d+)(?:\.(\d+))?(?:[eE]([+-]?\d+))?$/;

/** A signed decimal text rewritten without exponent ("1.5e3" → "1500"); exponents beyond ±400 are refused. */
export function signedDecimal(value: unknown): string {
  const shown = typeof value === "string" ? value : JSON.stringify(value);
  const match = typeof value === "string" ? SIGNED_DECIMAL.exec(value) : null;
  if (!match) throw unexpected(`nombre décimal attendu : ${shown}`);
  const [, sign = "", whole = "", fraction = "", exponentText] = match;
  const exponent = exponentText === undefined ? 0 : Number(exponentText);
  if (Math.abs(exponent) > 400) throw unexpected(`nombre décimal hors limites : ${shown}`);
  let digits = whole + fraction;
  let point = whole.length + exponent;
  if (point < 0) {
    digits = "0".repeat(-point) + digits;
    point = 0;
  }
  if (point > digits.length) digits += "0".repeat(point - digits.length);
  const integer = digits.slice(0, point).replace(/^0+(?=\d)/, "") || "0";
  const decimals = digits.slice(point);
  return `${sign}${integer}${decimals ? `.${decimals}` : ""}`;
}

function optionalDecimal(value: unknown): string | null {
  return value === null || value === undefined ? null : signedDecimal(value);
}

function has(value: unknown, name: string): boolean {
  return isPlainObject(value) && Object.hasOwn(value, name) && value[name] !== undefined;
}

export type Side = "long" | "short";
export type OrderType = "market" | "limit";
export type ConnectorState = "connected" | "disconnected" | "error" | "locked";
export type AccountMode = "simulation" | "demo" | "real";
export type ToolRole = "order" | "read" | "history" | "never" | "unknown";
export type OrderStatus = "confirmed" | "refused" | "not_placed" | "unknown";

const side = (v: unknown) => oneOf(v, ["long", "short"], `sens inconnu : ${String(v)}`);
const orderType = (v: unknown) =>
  oneOf(v, ["market", "limit"], `type d'ordre inconnu : ${String(v)}`);
const mode = (v: unknown) =>
  oneOf(v, ["simulation", "demo", "real"], `mode de compte inconnu : ${String(v)}`);

export interface Limits {
  maxDailyLoss: string;
  maxOpenPositions: number;
  maxLeverage: number;
  maxOrderNotional: string;
  maxOrdersPerMinute: number;
  requireStopLoss: boolean;
  allowedMarkets: string[];
}

export interface KillSwitch {
  active: boolean;
  sinceMs: number | null;
  reason: string | null;
}

export interface Tool {
  name: string;
  role: ToolRole;
  aiVisible: boolean;
}

export interface Connector {
  id: string;
  label: string;
  mode: AccountMode;
  state: ConnectorState;
  endpoint: string | null;
  error: string | null;
  toolsCheck: { ok: boolean; fingerprint: string; expected: string; missing: string[] } | null;
  tools: Tool[];
  faults: { loseNextResponse: boolean; refuseNext: boolean; changeTools: boolean } | null;
  pending: string[];
}

export interface ExecutionStatus {
  realExecution: { enabled: boolean; conditions: { id: string; label: string; done: boolean }[] };
  killSwitch: KillSwitch;
  limits: Limits;
  hardMaxLeverage: number;
  connectors: Connector[];
  reservedBy: string | null;
}

function integer(value: unknown): number {
  const n = number(value);
  if (!Number.isInteger(n)) throw unexpected("nombre entier attendu");
  return n;
}

export function readLimits(value: unknown): Limits {
  return {
    maxDailyLoss: signedDecimal(field(value, "maxDailyLoss")),
    maxOpenPositions: integer(field(value, "maxOpenPositions")),
    maxLeverage: integer(field(value, "maxLeverage")),
    maxOrderNotional: signedDecimal(field(value, "maxOrderNotional")),
    maxOrdersPerMinute: integer(field(value, "maxOrdersPerMinute")),
    requireStopLoss: flag(field(value, "requireStopLoss")),
    allowedMarkets: array(field(value, "allowedMarkets")).map(text),
  };
}

export function readKillSwitch(value: unknown): KillSwitch {
  if (typeof value === "boolean") return { active: value, sinceMs: null, reason: null };
  const since = has(value, "sinceMs") ? field(value, "sinceMs") : null;
  const reason = has(value, "reason") ? field(value, "reason") : null;
  return {
    active: flag(field(value, "active")),
    sinceMs: since === null ? null : number(since),
    reason: reason === null ? null : text(reason),
  };
}

function readConnector(value: unknown): Connector {
  const check = has(value, "toolsCheck") ? field(value, "toolsCheck") : null;
  const faults = has(value, "faults") ? field(value, "faults") : null;
  return {
    id: text(field(value, "id")),
    label: text(field(value, "label")),
    mode: mode(field(value, "mode")),
    state: oneOf(
      field(value, "state"),
      ["connected", "disconnected", "error", "locked"],
      `état de connecteur inconnu : ${String(field(value, "state"))}`,
    ),
    endpoint: has(value, "endpoint") ? text(field(value, "endpoint")) : null,
    error:
      has(value, "error") && field(value, "error") !== null ? text(field(value, "error")) : null,
    toolsCheck:
      check === null
        ? null
        : {
            ok: flag(field(check, "ok")),
            fingerprint: text(field(check, "fingerprint")),
            expected: text(field(check, "expected")),
            missing: has(check, "missing") ? array(field(check, "missing")).map(text) : [],
          },
    tools: has(value, "tools")
      ? array(field(value, "tools")).map((t) => ({
          name: text(field(t, "name")),
          role: oneOf(
            field(t, "role"),
            ["order", "read", "history", "never", "unknown"],
            `rôle d'outil inconnu : ${String(field(t, "role"))}`,
          ),
          aiVisible: flag(field(t, "aiVisible")),
        }))
      : [],
    faults:
      faults === null
        ? null
        : {
            loseNextResponse: flag(field(faults, "loseNextResponse")),
            refuseNext: flag(field(faults, "refuseNext")),
            changeTools: flag(field(faults, "changeTools")),
          },
    pending: has(value, "pending") ? array(field(value, "pending")).map(text) : [],
  };
}

export function readStatus(value: unknown): ExecutionStatus {
  const real = field(value, "realExecution");
  const reserved = has(value, "reservedBy") ? field(value, "reservedBy") : null;
  return {
    realExecution: {
      enabled: flag(field(real, "enabled")),
      conditions: array(field(real, "conditions")).map((c) => ({
        id: text(field(c, "id")),
        label: text(field(c, "label")),
        done: flag(field(c, "done")),
      })),
    },
    killSwitch: readKillSwitch(field(value, "killSwitch")),
    limits: readLimits(field(value, "limits")),
    hardMaxLeverage: integer(field(value, "hardMaxLeverage")),
    connectors: array(field(value, "connectors")).map(readConnector),
    reservedBy:
      isPlainObject(reserved) && typeof reserved.label === "string" ? reserved.label : null,
  };
}

export interface Position {
  market: string;
  side: Side;
  quantity: string;
  entryPrice: string;
  leverage: string;
  unrealizedPnl: string;
  stopLoss: string | null;
  takeProfit: string | null;
  liquidationPrice: string | null;
}

export interface OpenOrder {
  orderId: string;
  market: string;
  side: Side;
  orderType: OrderType;
  quantity: string;
  price: string | null;
}

export interface SimulatorAccount {
  connector: string;
  mode: string;
  currency: string;
  equity: string;
  available: string;
  unrealizedPnl: string;
  dayStartEquity: string | null;
  dailyLoss: string | null;
  positions: Position[];
  openOrders: OpenOrder[];
  prices: Record<string, string>;
  readAtMs: number;
}

function leverageOf(value: unknown): string {
  return typeof value === "number" ? String(integer(value)) : signedDecimal(value);
}

export function readAccount(value: unknown): SimulatorAccount {
  const prices: Record<string, string> = {};
  if (has(value, "prices")) {
    const raw = field(value, "prices");
    if (!isPlainObject(raw)) throw unexpected("prix attendus");
    for (const [market, price] of Object.entries(raw)) prices[market] = signedDecimal(price);
  }
  return {
    connector: text(field(value, "connector")),
    mode: text(field(value, "mode")),
    currency: text(field(value, "currency")),
    equity: signedDecimal(field(value, "equity")),
    available: signedDecimal(field(value, "available")),
    unrealizedPnl: signedDecimal(field(value, "unrealizedPnl")),
    dayStartEquity: has(value, "dayStartEquity")
      ? optionalDecimal(field(value, "dayStartEquity"))
      : null,
    dailyLoss: has(value, "dailyLoss") ? optionalDecimal(field(value, "dailyLoss")) : null,
    positions: array(field(value, "positions")).map((p) => ({
      market: text(field(p, "market")),
      side: side(field(p, "side")),
      quantity: signedDecimal(field(p, "quantity")),
      entryPrice: signedDecimal(field(p, "entryPrice")),
      leverage: leverageOf(field(p, "leverage")),
      unrealizedPnl: signedDecimal(field(p, "unrealizedPnl")),
      stopLoss: has(p, "stopLoss") ? optionalDecimal(field(p, "stopLoss")) : null,
      takeProfit: has(p, "takeProfit") ? optionalDecimal(field(p, "takeProfit")) : null,
      liquidationPrice: has(p, "liquidationPrice")
        ? optionalDecimal(field(p, "liquidationPrice"))
        : null,
    })),
    openOrders: array(field(value, "openOrders")).map((o) => ({
      orderId: text(field(o, "orderId")),
      market: text(field(o, "market")),
      side: side(field(o, "side")),
      orderType: orderType(field(o, "orderType")),
      quantity: signedDecimal(field(o, "quantity")),
      price: has(o, "price") ? optionalDecimal(field(o, "price")) : null,
    })),
    prices,
    readAtMs: number(field(value, "readAtMs")),
  };
}

export interface OrderResult {
  status: OrderStatus;
  orderId: string | null;
  message: string;
  refusals: { code: string; message: string }[];
}

export function readOrderResult(value: unknown): OrderResult {
  const id = has(value, "orderId") ? field(value, "orderId") : null;
  return {
    status: oneOf(
      field(value, "status"),
      ["confirmed", "refused", "not_placed", "unknown"],
      `résultat d'ordre inconnu : ${String(field(value, "status"))}`,
    ),
    orderId: id === null ? null : text(id),
    message: text(field(value, "message")),
    refusals: has(value, "refusals")
      ? array(field(value, "refusals")).map((r) => ({
          code: text(field(r, "code")),
          message: text(field(r, "message")),
        }))
      : [],
  };
}

export interface StopReport {
  connector: string | null;
  action: string | null;
  ok: boolean | null;
  message: string | null;
}

export function readStop(value: unknown): { killSwitch: KillSwitch; reports: StopReport[] } {
  const keep = <T>(v: unknown, type: string): T | null => (typeof v === type ? (v as T) : null);
  return {
    killSwitch: readKillSwitch(field(value, "killSwitch")),
    reports: array(field(value, "reports")).map((r) => {
      const o = isPlainObject(r) ? r : {};
      return {
        connector: keep<string>(o.connector, "string"),
        action: keep<string>(o.action, "string"),
        ok: keep<boolean>(o.ok, "boolean"),
        message: keep<string>(o.message, "string"),
      };
    }),
  };
}

export interface AuditEvent {
  id: number;
  atMs: number;
  event: string;
  connector: string | null;
  message: string;
  details: Record<string, unknown>;
}

export function readJournal(value: unknown): AuditEvent[] {
  return array(field(value, "events")).map((e) => {
    const details = has(e, "details") ? field(e, "details") : {};
    if (!isPlainObject(details)) throw unexpected("détails d'événement attendus");
    const connector = has(e, "connector") ? field(e, "connector") : null;
    return {
      id: number(field(e, "id")),
      atMs: number(field(e, "atMs")),
      event: text(field(e, "event")),
      connector: connector === null ? null : text(connector),
      message: text(field(e, "message")),
      details,
    };
  });
}
