import {
  MARKET_CATEGORIES,
  type MarketCategory,
  marketCategoryLabel,
} from "../foundation/markets/marketEntry";
import { field, flag, number, oneOf, text, unexpected } from "../foundation/readers";
import { integer, listOf, optionalField, orNull } from "../foundation/recordReaders";

// Records of the trader calls, read field by field; one bad value rejects the whole answer.

export const TRADER_SOURCES = ["hyperliquid", "okx", "binance", "bitget"] as const;
export type TraderSource = (typeof TRADER_SOURCES)[number];
export const SOURCE_LABELS: Record<TraderSource, string> = {
  hyperliquid: "Hyperliquid",
  okx: "OKX",
  binance: "Binance",
  bitget: "Bitget",
};
export const PERIODS = [7, 30, 90] as const;
export type TrendingPeriod = (typeof PERIODS)[number];
// The market categories are the directory's own, so a trader's classes read as the market list does.
export { MARKET_CATEGORIES, type MarketCategory, marketCategoryLabel as CATEGORY_LABELS };

const nullableNumber = orNull(number);
const nullableInteger = orNull(integer);
const nullableText = orNull(text);

const DAY = /^\d{4}-\d{2}-\d{2}$/;
export function day(value: unknown): string {
  const read = text(value);
  if (!DAY.test(read)) throw unexpected(`jour attendu : ${read}`);
  return read;
}

const WALLET = /^0x[0-9a-fA-F]{40}$/;
export function isWalletAddress(value: string): boolean {
  return WALLET.test(value);
}
export function walletAddress(value: unknown): string {
  const read = text(value);
  if (!isWalletAddress(read)) throw unexpected("adresse attendue");
  return read.toLowerCase();
}

export function period(value: unknown): TrendingPeriod {
  const read = number(value);
  const found = PERIODS.find((p) => p === read);
  if (found === undefined) throw unexpected("période inconnue");
  return found;
}

function source(value: unknown): TraderSource {
  return oneOf(value, TRADER_SOURCES, "source inconnue");
}

function positiveInteger(value: unknown): number {
  const read = integer(value);
  if (read <= 0) throw unexpected("nombre entier positif attendu");
  return read;
}

export interface CaptureInfo {
  readonly day: string;
  readonly capturedAt: number;
  readonly rows: number;
}
function readCaptureInfo(v: unknown): CaptureInfo {
  return {
    day: day(field(v, "day")),
    capturedAt: number(field(v, "capturedAt")),
    rows: integer(field(v, "rows")),
  };
}

export interface CaptureState {
  readonly state: "idle" | "capturing" | "failed";
  readonly error: string | null;
  readonly days: readonly string[];
}
function readCaptureState(v: unknown): CaptureState {
  return {
    state: oneOf(field(v, "state"), ["idle", "capturing", "failed"], "état de capture inconnu"),
    error: nullableText(field(v, "error")),
    days: listOf(day)(field(v, "days")),
  };
}

export interface ProgressionInfo {
  readonly available: boolean;
  readonly referenceDay: string | null;
  readonly availableFrom: string | null;
  readonly rankingAvailable: boolean;
  readonly message: string;
}
function readProgression(v: unknown): ProgressionInfo {
  return {
    available: flag(field(v, "available")),
    referenceDay: orNull(day)(field(v, "referenceDay")),
    availableFrom: orNull(day)(field(v, "availableFrom")),
    rankingAvailable: flag(field(v, "rankingAvailable")),
    message: text(field(v, "message")),
  };
}

export interface PoolInfo {
  readonly size: number;
  readonly max: number;
  readonly step: number | null;
  readonly description: string;
  readonly order: "progression" | "rank";
}
function readPool(v: unknown): PoolInfo {
  return {
    size: integer(field(v, "size")),
    max: integer(field(v, "max")),
    step: optionalField(v, "step", orNull(positiveInteger), null),
    description: text(field(v, "description")),
    order: oneOf(field(v, "order"), ["progression", "rank"], "ordre inconnu"),
  };
}

export interface AnalysisJob {
  readonly state: "idle" | "running" | "done";
  readonly period: TrendingPeriod | null;
  readonly queued: readonly TrendingPeriod[];
  readonly total: number;
  readonly done: number;
  readonly failed: number;
  readonly current: string | null;
  readonly startedAt: number | null;
  readonly etaMs: number | null;
}
export function readAnalysisJob(v: unknown): AnalysisJob {
  return {
    state: oneOf(field(v, "state"), ["idle", "running", "done"], "état de l'analyse inconnu"),
    period: optionalField(v, "period", orNull(period), null),
    queued: optionalField(v, "queued", listOf(period), []),
    total: integer(field(v, "total")),
    done: integer(field(v, "done")),
    failed: integer(field(v, "failed")),
    current: orNull(walletAddress)(field(v, "current")),
    startedAt: nullableNumber(field(v, "startedAt")),
    etaMs: nullableNumber(field(v, "etaMs")),
  };
}
/** The analyse answer: the job itself, or an object holding it as `job`. */
export function readAnalyzeAnswer(v: unknown): AnalysisJob {
  if (typeof v === "object" && v !== null && !Array.isArray(v) && Object.hasOwn(v, "job")) {
    return readAnalysisJob((v as Record<string, unknown>).job);
  }
  return readAnalysisJob(v);
}

export interface AnalysisRun {
  readonly startedAt: number;
  readonly captureDay: string;
  readonly completedAt: number | null;
}

export interface AssetShare {
  readonly coin: string;
  readonly share: number;
}
export interface AssetClassShare {
  readonly category: MarketCategory;
  readonly share: number;
}

export interface TraderIndicators {
  readonly periodDays: number;
  readonly pnlUsd: number | null;
  readonly returnPct: number | null;
  readonly weeksPositive: number | null;
  readonly weeksCounted: number;
  readonly top3Share: number | null;
  readonly tradesForHalfGain: number | null;
  readonly winRate: number | null;
  readonly winLossRatio: number | null;
  readonly maxDrawdownPct: number | null;
  readonly avgLeverage: number | null;
  readonly maxLeverage: number | null;
  readonly worstTradeUsd: number | null;
  readonly worstTradePct: number | null;
  readonly currentLeverage: number | null;
  readonly nearestLiquidationPct: number | null;
  readonly liquidations: number | null;
  readonly trades: number | null;
  readonly openTrades: number | null;
  readonly fills: number | null;
  readonly avgHoldingMs: number | null;
  readonly longShare: number | null;
  readonly topAssets: readonly AssetShare[];
  readonly firstActivityMs: number | null;
  readonly historyDays: number | null;
  readonly volumeUsd: number | null;
  readonly notes: readonly string[];
  readonly riskPerTrade: number | null;
  readonly assetClasses: readonly AssetClassShare[];
  readonly pnlCurve: readonly (readonly [number, number])[];
}

function curvePoint(v: unknown): readonly [number, number] {
  if (!Array.isArray(v) || v.length !== 2) throw unexpected("point de courbe attendu");
  return [number(v[0]), number(v[1])];
}

export function readIndicators(v: unknown): TraderIndicators {
  const n = (name: string) => nullableNumber(field(v, name));
  const i = (name: string) => nullableInteger(field(v, name));
  return {
    periodDays: integer(field(v, "periodDays")),
    pnlUsd: n("pnlUsd"),
    returnPct: n("returnPct"),
    weeksPositive: i("weeksPositive"),
    weeksCounted: integer(field(v, "weeksCounted")),
    top3Share: n("top3Share"),
    tradesForHalfGain: i("tradesForHalfGain"),
    winRate: n("winRate"),
    winLossRatio: n("winLossRatio"),
    maxDrawdownPct: n("maxDrawdownPct"),
    avgLeverage: n("avgLeverage"),
    maxLeverage: n("maxLeverage"),
    worstTradeUsd: n("worstTradeUsd"),
    worstTradePct: n("worstTradePct"),
    currentLeverage: n("currentLeverage"),
    nearestLiquidationPct: n("nearestLiquidationPct"),
    liquidations: i("liquidations"),
    trades: i("trades"),
    openTrades: i("openTrades"),
    fills: i("fills"),
    avgHoldingMs: n("avgHoldingMs"),
    longShare: n("longShare"),
    topAssets: listOf((a) => ({ coin: text(field(a, "coin")), share: number(field(a, "share")) }))(
      field(v, "topAssets"),
    ),
    firstActivityMs: i("firstActivityMs"),
    historyDays: n("historyDays"),
    volumeUsd: n("volumeUsd"),
    notes: listOf(text)(field(v, "notes")),
    riskPerTrade: optionalField(v, "riskPerTrade", nullableNumber, null),
    assetClasses: optionalField(
      v,
      "assetClasses",
      listOf((a) => ({
        category: oneOf(field(a, "category"), MARKET_CATEGORIES, "catégorie de marchés inconnue"),
        share: number(field(a, "share")),
      })),
      [],
    ),
    pnlCurve: optionalField(v, "pnlCurve", listOf(curvePoint), []),
  };
}

export interface RiskAlert {
  readonly kind: string;
  readonly impact: number;
  readonly label: string;
  readonly detail: string;
  readonly value: number | null;
  readonly threshold: number | null;
}
function readAlert(v: unknown): RiskAlert {
  return {
    kind: text(field(v, "kind")),
    impact: number(field(v, "impact")),
    label: text(field(v, "label")),
    detail: text(field(v, "detail")),
    value: nullableNumber(field(v, "value")),
    threshold: nullableNumber(field(v, "threshold")),
  };
}

export interface RowAnalysis {
  readonly status: "ok" | "failed";
  readonly error: string | null;
  readonly analyzedAt: number;
  readonly indicators: TraderIndicators | null;
  readonly alerts: readonly RiskAlert[];
}
export function readRowAnalysis(v: unknown): RowAnalysis {
  const status = oneOf(field(v, "status"), ["ok", "failed"], "état d'analyse inconnu");
  const indicators = orNull(readIndicators)(field(v, "indicators"));
  if (status === "ok" && indicators === null) throw unexpected("indicateurs manquants");
  return {
    status,
    error: nullableText(field(v, "error")),
    analyzedAt: number(field(v, "analyzedAt")),
    indicators,
    alerts: listOf(readAlert)(field(v, "alerts")),
  };
}

export interface CopyMeasures {
  readonly capital: number;
  readonly maxLeverage: number;
  readonly historyComplete: boolean;
  readonly orders: number | null;
  readonly copiableVolume: number | null;
  readonly aboveLeverage: number | null;
  readonly isolatedShare: number | null;
  readonly makerShare: number | null;
  readonly medianHoldingMs: number | null;
  readonly copyCostMonthly: number | null;
}
function readCopy(v: unknown): CopyMeasures {
  const n = (name: string) => nullableNumber(field(v, name));
  return {
    capital: number(field(v, "capital")),
    maxLeverage: number(field(v, "maxLeverage")),
    historyComplete: flag(field(v, "historyComplete")),
    orders: nullableInteger(field(v, "orders")),
    copiableVolume: n("copiableVolume"),
    aboveLeverage: n("aboveLeverage"),
    isolatedShare: n("isolatedShare"),
    makerShare: n("makerShare"),
    medianHoldingMs: n("medianHoldingMs"),
    copyCostMonthly: n("copyCostMonthly"),
  };
}

export interface CopyWallet {
  readonly capital: number;
  readonly maxLeverage: number;
}

export interface TrendingRow {
  readonly address: string;
  readonly displayName: string | null;
  readonly accountValue: number;
  readonly rank: number;
  readonly previousRank: number | null;
  readonly progression: number | null;
  readonly newEntry: boolean;
  readonly periodPnl: number;
  readonly periodRoi: number | null;
  readonly periodVolume: number;
  readonly activityChange: number | null;
  readonly following: boolean;
  readonly analysis: RowAnalysis | null;
  readonly copy: CopyMeasures | null;
}
export function readTrendingRow(v: unknown): TrendingRow {
  return {
    address: walletAddress(field(v, "address")),
    displayName: nullableText(field(v, "displayName")),
    accountValue: number(field(v, "accountValue")),
    rank: integer(field(v, "rank")),
    previousRank: nullableInteger(field(v, "previousRank")),
    progression: nullableInteger(field(v, "progression")),
    newEntry: flag(field(v, "newEntry")),
    periodPnl: number(field(v, "periodPnl")),
    periodRoi: nullableNumber(field(v, "periodRoi")),
    periodVolume: number(field(v, "periodVolume")),
    activityChange: nullableNumber(field(v, "activityChange")),
    following: flag(field(v, "following")),
    analysis: orNull(readRowAnalysis)(field(v, "analysis")),
    copy: optionalField(v, "copy", orNull(readCopy), null),
  };
}

export interface TrendingList {
  readonly source: TraderSource;
  readonly sourceLabel: string;
  readonly period: TrendingPeriod;
  readonly capture: CaptureInfo | null;
  readonly captureState: CaptureState;
  readonly progression: ProgressionInfo;
  readonly pool: PoolInfo;
  readonly job: AnalysisJob;
  readonly analysis: AnalysisRun | null;
  readonly copyWallet: CopyWallet | null;
  readonly rows: readonly TrendingRow[];
  readonly disclaimer: string;
}
export function readTrendingList(v: unknown): TrendingList {
  return {
    source: source(field(v, "source")),
    sourceLabel: text(field(v, "sourceLabel")),
    period: period(field(v, "period")),
    capture: orNull(readCaptureInfo)(field(v, "capture")),
    captureState: readCaptureState(field(v, "captureState")),
    progression: readProgression(field(v, "progression")),
    pool: readPool(field(v, "pool")),
    job: readAnalysisJob(field(v, "job")),
    analysis: optionalField(
      v,
      "analysis",
      orNull((a) => ({
        startedAt: number(field(a, "startedAt")),
        captureDay: day(field(a, "captureDay")),
        completedAt: nullableNumber(field(a, "completedAt")),
      })),
      null,
    ),
    copyWallet: optionalField(
      v,
      "copyWallet",
      orNull((w) => ({
        capital: number(field(w, "capital")),
        maxLeverage: number(field(w, "maxLeverage")),
      })),
      null,
    ),
    rows: listOf(readTrendingRow)(field(v, "rows")),
    disclaimer: text(field(v, "disclaimer")),
  };
}

export interface OpenPosition {
  readonly coin: string;
  readonly side: "long" | "short";
  readonly size: number;
  readonly value: number;
  readonly leverage: number;
  readonly liquidationDistance: number | null;
}

export interface TraderAnalysis extends RowAnalysis {
  readonly notes: readonly string[];
  readonly positions: readonly OpenPosition[];
  readonly fillsComplete: boolean;
  readonly fillsFrom: number | null;
}

export interface TraderFiche {
  readonly day: string;
  readonly data: readonly string[];
  readonly vigilance: readonly string[];
  readonly reliability: string;
  readonly model: string;
  readonly generatedAt: number;
  readonly costUsd: number;
  readonly stale: boolean;
}
export function readFiche(v: unknown): TraderFiche {
  return {
    day: day(field(v, "day")),
    data: listOf(text)(field(v, "data")),
    vigilance: listOf(text)(field(v, "vigilance")),
    reliability: text(field(v, "reliability")),
    model: text(field(v, "model")),
    generatedAt: number(field(v, "generatedAt")),
    costUsd: number(field(v, "costUsd")),
    stale: flag(field(v, "stale")),
  };
}

export interface TraderDetail {
  readonly source: TraderSource;
  readonly period: TrendingPeriod;
  readonly address: string;
  readonly displayName: string | null;
  readonly capture: CaptureInfo | null;
  readonly row: TrendingRow | null;
  readonly analysis: TraderAnalysis | null;
  readonly fiche: TraderFiche | null;
  readonly ficheRefusal: string | null;
  readonly following: boolean;
  readonly copy: CopyMeasures | null;
  readonly pastReadable: boolean;
  readonly disclaimer: string;
}
function readTraderAnalysis(v: unknown): TraderAnalysis {
  return {
    ...readRowAnalysis(v),
    notes: listOf(text)(field(v, "notes")),
    positions: listOf((p) => ({
      coin: text(field(p, "coin")),
      side: oneOf(field(p, "side"), ["long", "short"], "sens inconnu"),
      size: number(field(p, "size")),
      value: number(field(p, "value")),
      leverage: number(field(p, "leverage")),
      liquidationDistance: nullableNumber(field(p, "liquidationDistance")),
    }))(field(v, "positions")),
    fillsComplete: flag(field(v, "fillsComplete")),
    fillsFrom: nullableNumber(field(v, "fillsFrom")),
  };
}
export function readTraderDetail(v: unknown): TraderDetail {
  return {
    source: source(field(v, "source")),
    period: period(field(v, "period")),
    address: walletAddress(field(v, "address")),
    displayName: nullableText(field(v, "displayName")),
    capture: orNull(readCaptureInfo)(field(v, "capture")),
    row: orNull(readTrendingRow)(field(v, "row")),
    analysis: orNull(readTraderAnalysis)(field(v, "analysis")),
    fiche: orNull(readFiche)(field(v, "fiche")),
    ficheRefusal: optionalField(v, "ficheRefusal", nullableText, null),
    following: flag(field(v, "following")),
    copy: optionalField(v, "copy", orNull(readCopy), null),
    pastReadable: flag(field(v, "pastReadable")),
    disclaimer: text(field(v, "disclaimer")),
  };
}

export interface FollowSnapshot {
  readonly day: string;
  readonly maxDrawdownPct: number | null;
}
export interface Follow {
  readonly source: TraderSource;
  readonly address: string;
  readonly followedAt: number;
  readonly alerts: readonly {
    readonly day: string;
    readonly kind: string;
    readonly text: string;
  }[];
}
export function readFollow(v: unknown): Follow {
  field(v, "baseline");
  field(v, "latest");
  return {
    source: source(field(v, "source")),
    address: walletAddress(field(v, "address")),
    followedAt: number(field(v, "followedAt")),
    alerts: listOf((a) => ({
      day: day(field(a, "day")),
      kind: text(field(a, "kind")),
      text: text(field(a, "text")),
    }))(field(v, "alerts")),
  };
}

export interface TraderName {
  readonly source: TraderSource;
  readonly id: string;
  readonly name: string;
}
export function readTraderName(v: unknown): TraderName {
  return {
    source: source(field(v, "source")),
    id: text(field(v, "id")),
    name: text(field(v, "name")),
  };
}
