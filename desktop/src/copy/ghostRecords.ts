import { field, flag, isPlainObject, number, oneOf, text, unexpected } from "../foundation/readers";
import { listOf, optionalField, orNull } from "../foundation/recordReaders";
// The trader records alone, not the module's surface: that one holds the names store and its client.
import { walletAddress } from "../trending/traderRecords";

// Records of the ghost backtest calls, read field by field; one bad value rejects the answer.

export const GHOST_PERIODS = [30, 90, 180, 365] as const;
export type GhostPeriod = (typeof GHOST_PERIODS)[number];
export const GHOST_PHASES = [
  "Historique du wallet",
  "Bougies",
  "Simulation",
  "Avis de l'IA",
] as const;
export type GhostPhase = (typeof GHOST_PHASES)[number];
export const GHOST_STATES = ["queued", "running", "done", "failed"] as const;
export type GhostState = (typeof GHOST_STATES)[number];
export type Sizing = "proportional" | "fixed";
export type Side = "long" | "short";

const nullableNumber = orNull(number);
const nullableText = orNull(text);

/** A non-negative whole number. */
export function count(value: unknown): number {
  const read = number(value);
  if (!Number.isInteger(read) || read < 0) throw unexpected("nombre entier attendu");
  return read;
}

export function ghostPeriod(value: unknown): GhostPeriod {
  const read = number(value);
  const found = GHOST_PERIODS.find((p) => p === read);
  if (found === undefined) throw unexpected("période inconnu");
  return found;
}

function side(value: unknown): Side {
  return oneOf(value, ["long", "short"], "sens inconnu");
}

export interface GhostSettings {
  readonly periodDays: GhostPeriod;
  readonly capital: number;
  readonly sizing: Sizing;
  readonly fixedNotional: number;
  readonly maxLeverage: number;
  readonly delayS: number;
  readonly slippageBps: number;
  readonly excludedCoins: readonly string[];
  readonly stopLossPct: number | null;
}

export function readSettings(v: unknown): GhostSettings {
  return {
    periodDays: ghostPeriod(field(v, "periodDays")),
    capital: number(field(v, "capital")),
    sizing: oneOf(field(v, "sizing"), ["proportional", "fixed"], "mode de taille inconnu"),
    fixedNotional: number(field(v, "fixedNotional")),
    maxLeverage: number(field(v, "maxLeverage")),
    delayS: number(field(v, "delayS")),
    slippageBps: number(field(v, "slippageBps")),
    excludedCoins: listOf(text)(field(v, "excludedCoins")),
    stopLossPct: nullableNumber(field(v, "stopLossPct")),
  };
}

export interface Untenable {
  readonly days: GhostPeriod;
  readonly why: string;
}

export interface GhostRunSummary {
  readonly id: string;
  readonly address: string;
  readonly createdAt: number;
  readonly state: GhostState;
  readonly settings: GhostSettings;
  readonly traderReturnPct: number | null;
  readonly copyReturnPct: number | null;
  readonly error: string | null;
  readonly impossible: readonly Untenable[];
}

function state(value: unknown): GhostState {
  return oneOf(value, GHOST_STATES, "état du backtest fantôme inconnu");
}

export function readSummary(v: unknown): GhostRunSummary {
  return {
    id: text(field(v, "id")),
    address: walletAddress(field(v, "address")),
    createdAt: number(field(v, "createdAt")),
    state: state(field(v, "state")),
    settings: readSettings(field(v, "settings")),
    traderReturnPct: nullableNumber(field(v, "traderReturnPct")),
    copyReturnPct: nullableNumber(field(v, "copyReturnPct")),
    error: nullableText(field(v, "error")),
    impossible: listOf((u) => ({
      days: ghostPeriod(field(u, "days")),
      why: text(field(u, "why")),
    }))(field(v, "impossible")),
  };
}

export function readRunList(v: unknown): GhostRunSummary[] {
  return listOf(readSummary)(field(v, "runs"));
}

export type Point = readonly [number, number];
function point(v: unknown): Point {
  if (!Array.isArray(v) || v.length !== 2) throw unexpected("point de courbe attendu");
  return [number(v[0]), number(v[1])];
}
const curve = listOf(point);

export type AccountValue = "portfolio" | "perp_account" | "estimated";

export interface Liquidation {
  readonly at: number;
  readonly equityBefore: number;
  readonly equityAfter: number;
  readonly markets: readonly string[];
}

export interface GhostTrade {
  readonly n: number;
  readonly coin: string;
  readonly side: Side;
  readonly openMs: number;
  readonly closeMs: number | null;
  readonly traderPnlUsd: number | null;
  readonly copyPnlUsd: number | null;
  readonly copyReturnPct: number | null;
  readonly feesUsd: number | null;
  readonly fundingUsd: number | null;
  readonly liquidated: boolean;
}

export interface GhostError {
  readonly kind: string;
  readonly label: string;
  readonly detail: string;
  readonly trades: readonly number[];
}

export interface GhostResult {
  readonly period: { readonly start: number; readonly end: number };
  readonly history: {
    readonly fills: number;
    readonly perpFills: number;
    readonly spotIgnored: number;
    readonly predictionIgnored: number;
    readonly markets: readonly string[];
    readonly traderTrades: number;
    readonly accountValue: AccountValue;
  };
  readonly trader: {
    readonly returnPct: number | null;
    readonly pnlUsd: number | null;
    readonly maxDrawdownPct: number | null;
    readonly curve: readonly Point[];
    /** Absent in runs that measure the whole account: then the trader is not on perpetuals. */
    readonly wholeReturnPct: number | null | undefined;
    readonly wholePnlUsd: number | null | undefined;
    readonly exchangeReturnPct: number | null;
    readonly recalculated: boolean | null;
    readonly riskPerTrade: number | null;
  };
  readonly copy: {
    readonly returnPct: number | null;
    readonly pnlUsd: number | null;
    readonly endEquity: number;
    readonly feesUsd: number;
    readonly fundingUsd: number;
    readonly slippageUsd: number;
    readonly maxDrawdownPct: number | null;
    readonly riskPerTrade: number | null;
    readonly curve: readonly Point[];
    readonly orders: number;
    readonly ordersSkipped: number;
    readonly ordersCapped: number;
    readonly ordersCappedMarket: number;
    readonly priceFallbacks: number;
    readonly liquidations: readonly Liquidation[];
    readonly stoppedAt: number | null;
    readonly endedAt: number | null;
  };
  readonly gapPts: number | null;
  readonly gapParts: { readonly settingsPts: number; readonly executionPts: number } | null;
  readonly copyCost: {
    readonly monthlyPct: number;
    readonly roundTripsPerMonth: number;
    readonly avgLeverage: number | null;
    readonly takerPct: number;
    readonly builderPct: number;
    readonly simulatedMonthlyPct: number | null;
  } | null;
  readonly errors: readonly GhostError[];
  readonly copyFacts: readonly string[];
  readonly notes: readonly string[];
  readonly trades: readonly GhostTrade[];
  readonly tradesTotal: number;
}

function readLiquidation(v: unknown): Liquidation {
  return {
    at: number(field(v, "at")),
    equityBefore: number(field(v, "equityBefore")),
    equityAfter: number(field(v, "equityAfter")),
    markets: listOf(text)(field(v, "markets")),
  };
}

function readTrade(v: unknown): GhostTrade {
  const n = (name: string) => nullableNumber(field(v, name));
  return {
    n: count(field(v, "n")),
    coin: text(field(v, "coin")),
    side: side(field(v, "side")),
    openMs: number(field(v, "openMs")),
    closeMs: n("closeMs"),
    traderPnlUsd: n("traderPnlUsd"),
    copyPnlUsd: n("copyPnlUsd"),
    copyReturnPct: n("copyReturnPct"),
    feesUsd: n("feesUsd"),
    fundingUsd: n("fundingUsd"),
    liquidated: flag(field(v, "liquidated")),
  };
}

function readCopy(v: unknown): GhostResult["copy"] {
  // An older run carries one `liquidation` member instead of the list.
  const liquidations =
    isPlainObject(v) && !Object.hasOwn(v, "liquidations") && Object.hasOwn(v, "liquidation")
      ? v.liquidation === null
        ? []
        : [readLiquidation(v.liquidation)]
      : listOf(readLiquidation)(field(v, "liquidations"));
  return {
    returnPct: nullableNumber(field(v, "returnPct")),
    pnlUsd: nullableNumber(field(v, "pnlUsd")),
    endEquity: number(field(v, "endEquity")),
    feesUsd: number(field(v, "feesUsd")),
    fundingUsd: number(field(v, "fundingUsd")),
    slippageUsd: number(field(v, "slippageUsd")),
    maxDrawdownPct: nullableNumber(field(v, "maxDrawdownPct")),
    riskPerTrade: nullableNumber(field(v, "riskPerTrade")),
    curve: curve(field(v, "curve")),
    orders: count(field(v, "orders")),
    ordersSkipped: count(field(v, "ordersSkipped")),
    ordersCapped: count(field(v, "ordersCapped")),
    ordersCappedMarket: optionalField(v, "ordersCappedMarket", count, 0),
    priceFallbacks: count(field(v, "priceFallbacks")),
    liquidations,
    stoppedAt: nullableNumber(field(v, "stoppedAt")),
    endedAt: optionalField(v, "endedAt", nullableNumber, null),
  };
}

function readTrader(v: unknown): GhostResult["trader"] {
  const absent = (name: string) => isPlainObject(v) && !Object.hasOwn(v, name);
  return {
    returnPct: nullableNumber(field(v, "returnPct")),
    pnlUsd: nullableNumber(field(v, "pnlUsd")),
    maxDrawdownPct: nullableNumber(field(v, "maxDrawdownPct")),
    curve: curve(field(v, "curve")),
    wholeReturnPct: absent("wholeReturnPct")
      ? undefined
      : nullableNumber(field(v, "wholeReturnPct")),
    wholePnlUsd: absent("wholePnlUsd") ? undefined : nullableNumber(field(v, "wholePnlUsd")),
    exchangeReturnPct: optionalField(v, "exchangeReturnPct", nullableNumber, null),
    recalculated: optionalField(v, "recalculated", orNull(flag), null),
    riskPerTrade: optionalField(v, "riskPerTrade", nullableNumber, null),
  };
}

export function readResult(v: unknown): GhostResult {
  const history = field(v, "history");
  const trades = listOf(readTrade)(field(v, "trades"));
  const tradesTotal = count(field(v, "tradesTotal"));
  if (tradesTotal < trades.length) throw unexpected("nombre total de trades inférieur à la liste");
  const parts = optionalField(v, "gapParts", (p) => p, null);
  const cost = field(v, "copyCost");
  return {
    period: {
      start: number(field(field(v, "period"), "start")),
      end: number(field(field(v, "period"), "end")),
    },
    history: {
      fills: count(field(history, "fills")),
      perpFills: count(field(history, "perpFills")),
      spotIgnored: count(field(history, "spotIgnored")),
      predictionIgnored: count(field(history, "predictionIgnored")),
      markets: listOf(text)(field(history, "markets")),
      traderTrades: count(field(history, "traderTrades")),
      accountValue: oneOf(
        field(history, "accountValue"),
        ["portfolio", "perp_account", "estimated"],
        "compte inconnu",
      ),
    },
    trader: readTrader(field(v, "trader")),
    copy: readCopy(field(v, "copy")),
    gapPts: nullableNumber(field(v, "gapPts")),
    // An object without `settingsPts` reads as no parts.
    gapParts:
      parts === null || (isPlainObject(parts) && !Object.hasOwn(parts, "settingsPts"))
        ? null
        : {
            settingsPts: number(field(parts, "settingsPts")),
            executionPts: number(field(parts, "executionPts")),
          },
    copyCost:
      cost === null
        ? null
        : {
            monthlyPct: number(field(cost, "monthlyPct")),
            roundTripsPerMonth: number(field(cost, "roundTripsPerMonth")),
            avgLeverage: nullableNumber(field(cost, "avgLeverage")),
            takerPct: number(field(cost, "takerPct")),
            builderPct: number(field(cost, "builderPct")),
            simulatedMonthlyPct: nullableNumber(field(cost, "simulatedMonthlyPct")),
          },
    errors: listOf((e) => ({
      kind: text(field(e, "kind")),
      label: text(field(e, "label")),
      detail: text(field(e, "detail")),
      trades: listOf(count)(field(e, "trades")),
    }))(field(v, "errors")),
    copyFacts: listOf(text)(field(v, "copyFacts")),
    notes: listOf(text)(field(v, "notes")),
    trades,
    tradesTotal,
  };
}

export type GhostReview =
  | {
      readonly state: "ok";
      readonly data: readonly string[];
      readonly vigilance: readonly string[];
      readonly reliability: string;
      readonly model: string;
      readonly generatedAt: number;
      readonly costUsd: number;
    }
  | {
      readonly state: "refused" | "failed" | "no_key";
      readonly message: string;
      readonly costUsd: number | null;
    };

export function readReview(v: unknown): GhostReview {
  const s = oneOf(
    field(v, "state"),
    ["ok", "refused", "failed", "no_key"],
    "état de l'avis inconnu",
  );
  if (s === "ok")
    return {
      state: s,
      data: listOf(text)(field(v, "data")),
      vigilance: listOf(text)(field(v, "vigilance")),
      reliability: text(field(v, "reliability")),
      model: text(field(v, "model")),
      generatedAt: number(field(v, "generatedAt")),
      costUsd: number(field(v, "costUsd")),
    };
  return {
    state: s,
    message: text(field(v, "message")),
    costUsd: optionalField(v, "costUsd", nullableNumber, null),
  };
}

export interface GhostRun {
  readonly id: string;
  readonly address: string;
  readonly createdAt: number;
  readonly state: GhostState;
  readonly phase: GhostPhase | null;
  readonly progress: {
    readonly step: string;
    readonly done: number;
    readonly total: number;
  } | null;
  readonly error: string | null;
  readonly settings: GhostSettings;
  readonly result: GhostResult | null;
  readonly review: GhostReview | null;
  readonly disclaimer: string;
}

/** The run, answered bare or as the member `run` of an object. */
export function readRun(answer: unknown): GhostRun {
  const v = isPlainObject(answer) && Object.hasOwn(answer, "run") ? answer.run : answer;
  const s = state(field(v, "state"));
  const result = orNull(readResult)(field(v, "result"));
  if (s === "done" && result === null) throw unexpected("résultat du backtest fantôme manquant");
  const progress = field(v, "progress");
  return {
    id: text(field(v, "id")),
    address: walletAddress(field(v, "address")),
    createdAt: number(field(v, "createdAt")),
    state: s,
    phase: orNull((p) => oneOf(p, GHOST_PHASES, "phase inconnue"))(field(v, "phase")),
    progress:
      progress === null
        ? null
        : {
            step: text(field(progress, "step")),
            done: count(field(progress, "done")),
            total: count(field(progress, "total")),
          },
    error: nullableText(field(v, "error")),
    settings: readSettings(field(v, "settings")),
    result,
    review: orNull(readReview)(field(v, "review")),
    disclaimer: text(field(v, "disclaimer")),
  };
}

export interface ChartTrade {
  readonly side: Side;
  readonly openMs: number;
  readonly closeMs: number | null;
  readonly entryPrice: number;
  readonly exitPrice: number | null;
}

export interface MarketChart {
  readonly coin: string;
  readonly interval: string;
  readonly candles: {
    readonly t: readonly number[];
    readonly o: readonly number[];
    readonly h: readonly number[];
    readonly l: readonly number[];
    readonly c: readonly number[];
  };
  readonly copyTrades: readonly ChartTrade[];
  readonly traderTrades: readonly ChartTrade[];
}

function readChartTrade(v: unknown): ChartTrade {
  return {
    side: side(field(v, "side")),
    openMs: number(field(v, "openMs")),
    closeMs: nullableNumber(field(v, "closeMs")),
    entryPrice: number(field(v, "entryPrice")),
    exitPrice: optionalField(v, "exitPrice", nullableNumber, null),
  };
}

export function readMarketChart(v: unknown): MarketChart {
  const c = field(v, "candles");
  const column = (name: string) => listOf(number)(field(c, name));
  const candles = {
    t: column("t"),
    o: column("o"),
    h: column("h"),
    l: column("l"),
    c: column("c"),
  };
  const n = candles.t.length;
  if ([candles.o, candles.h, candles.l, candles.c].some((col) => col.length !== n))
    throw unexpected("colonnes de bougies de longueurs différentes");
  return {
    coin: text(field(v, "coin")),
    interval: text(field(v, "interval")),
    candles,
    copyTrades: listOf(readChartTrade)(field(v, "copyTrades")),
    traderTrades: listOf(readChartTrade)(field(v, "traderTrades")),
  };
}
