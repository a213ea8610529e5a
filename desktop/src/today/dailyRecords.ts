import type { MarketEntry } from "../foundation/markets/marketEntry";
import { readMarketEntry } from "../foundation/markets/marketEntry";
import { field, isPlainObject, text, unexpected } from "../foundation/readers";

// The daily analysis' records, read strictly: one bad value rejects the whole answer, except a
// news item (dropped alone) and an optional link (read as null).

const DECIMAL = /^-?\d+(\.\d+)?$/;

export function decimalString(value: unknown): string {
  if (typeof value !== "string" || !DECIMAL.test(value)) {
    throw unexpected(`nombre décimal attendu : ${String(value)}`);
  }
  return value;
}

export function count(value: unknown): number {
  if (typeof value !== "number" || !Number.isInteger(value) || value < 0) {
    throw unexpected(`nombre entier attendu : ${String(value)}`);
  }
  return value;
}

export function enumValue<const T extends string>(list: readonly T[], value: unknown): T {
  if (!(list as readonly unknown[]).includes(value)) {
    throw unexpected(`valeur inattendue : ${String(value)}`);
  }
  return value as T;
}

export function webAddress(value: unknown): string {
  let url: URL;
  try {
    url = new URL(text(value));
  } catch {
    throw unexpected("adresse invalide");
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") throw unexpected("adresse non web");
  return url.href;
}

/** An optional link: anything that is not a web address reads as null. */
export function optionalWebAddress(value: unknown): string | null {
  try {
    return value === null || value === undefined ? null : webAddress(value);
  } catch {
    return null;
  }
}

function nullable<T>(read: (v: unknown) => T, value: unknown): T | null {
  return value === null ? null : read(value);
}

function ms(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) {
    throw unexpected(`nombre entier attendu : ${String(value)}`);
  }
  return value;
}

function list(value: unknown): unknown[] {
  if (!Array.isArray(value)) throw unexpected("liste attendue");
  return value;
}

function nullableText(value: unknown): string | null {
  return value === null ? null : text(value);
}

export interface Freshness {
  readonly fetchedMs: number | null;
  readonly error: string | null;
}

function freshness(value: unknown): Freshness {
  return {
    fetchedMs: nullable(ms, field(value, "fetchedMs")),
    error: nullableText(field(value, "error")),
  };
}

export interface Quote {
  readonly coin: string;
  readonly price: string;
  readonly prevDayPrice: string;
  readonly change24h: string | null;
  readonly volume24hUsd: string;
}

export interface QuotesRecord extends Freshness {
  readonly network: string;
  readonly coins: readonly string[];
  readonly quotes: readonly Quote[];
  readonly missing: readonly string[];
  readonly defaults: readonly string[];
  readonly max: number;
  readonly dexes: Readonly<Record<string, Freshness & { readonly source: string }>>;
  readonly markets: readonly MarketEntry[];
}

function quote(value: unknown): Quote {
  return {
    coin: text(field(value, "coin")),
    price: decimalString(field(value, "price")),
    prevDayPrice: decimalString(field(value, "prevDayPrice")),
    change24h: nullable(decimalString, field(value, "change24h")),
    volume24hUsd: decimalString(field(value, "volume24hUsd")),
  };
}

export function readQuotes(value: unknown): QuotesRecord {
  const dexesValue = field(value, "dexes");
  if (!isPlainObject(dexesValue)) throw unexpected("dexes attendus");
  const dexes: Record<string, Freshness & { source: string }> = {};
  for (const [dex, entry] of Object.entries(dexesValue)) {
    dexes[dex] = { ...freshness(entry), source: text(field(entry, "source")) };
  }
  return {
    ...freshness(value),
    network: text(field(value, "network")),
    coins: list(field(value, "coins")).map(text),
    quotes: list(field(value, "quotes")).map(quote),
    missing: list(field(value, "missing")).map(text),
    defaults: list(field(value, "defaults")).map(text),
    max: count(field(value, "max")),
    dexes,
    markets: list(field(value, "markets")).map(readMarketEntry),
  };
}

export interface BoardMarket {
  readonly coin: string;
  readonly price: string;
  readonly change24h: string | null;
  readonly volume24hUsd: string;
}

function boardMarket(value: unknown): BoardMarket {
  return {
    coin: text(field(value, "coin")),
    price: decimalString(field(value, "price")),
    change24h: nullable(decimalString, field(value, "change24h")),
    volume24hUsd: decimalString(field(value, "volume24hUsd")),
  };
}

export interface BoardRecord extends Freshness {
  readonly network: string;
  readonly listed: number;
  readonly counted: number;
  readonly up: number;
  readonly down: number;
  readonly flat: number;
  readonly volume24hUsd: string;
  readonly markets: readonly BoardMarket[];
}

export function readBoard(value: unknown): BoardRecord {
  const board = {
    ...freshness(value),
    network: text(field(value, "network")),
    listed: count(field(value, "listed")),
    counted: count(field(value, "counted")),
    up: count(field(value, "up")),
    down: count(field(value, "down")),
    flat: count(field(value, "flat")),
    volume24hUsd: decimalString(field(value, "volume24hUsd")),
    markets: list(field(value, "markets")).map(boardMarket),
  };
  if (board.up + board.down + board.flat !== board.counted) {
    throw unexpected("décompte des marchés incohérent");
  }
  return board;
}

export interface DexBoard extends Freshness {
  readonly dex: string;
  readonly deployer: string;
  readonly markets: readonly BoardMarket[];
}

export interface DexBoardRecord extends Freshness {
  readonly network: string;
  readonly dexes: readonly DexBoard[];
}

export function readDexBoards(value: unknown): DexBoardRecord {
  return {
    ...freshness(value),
    network: text(field(value, "network")),
    dexes: list(field(value, "dexes")).map((d) => ({
      ...freshness(d),
      dex: text(field(d, "dex")),
      deployer: text(field(d, "deployer")),
      markets: list(field(d, "markets")).map(boardMarket),
    })),
  };
}

export interface Mover {
  readonly id: string;
  readonly symbol: string;
  readonly name: string;
  readonly rank: number;
  readonly priceUsd: string;
  readonly change24h: string | null;
  readonly url: string | null;
}

export interface MoversRecord extends Freshness {
  readonly attribution: string;
  readonly attributionUrl: string;
  readonly universe: number;
  readonly excluded: number;
  readonly compared: number | null;
  readonly gainers: readonly Mover[];
  readonly losers: readonly Mover[];
}

function mover(value: unknown): Mover {
  return {
    id: text(field(value, "id")),
    symbol: text(field(value, "symbol")),
    name: text(field(value, "name")),
    rank: count(field(value, "rank")),
    priceUsd: decimalString(field(value, "priceUsd")),
    change24h: nullable(decimalString, field(value, "change24h")),
    url: optionalWebAddress(field(value, "url")),
  };
}

export function readMovers(value: unknown): MoversRecord {
  return {
    ...freshness(value),
    attribution: text(field(value, "attribution")),
    attributionUrl: webAddress(field(value, "attributionUrl")),
    universe: count(field(value, "universe")),
    excluded: count(field(value, "excluded")),
    compared: nullable(count, field(value, "compared")),
    gainers: list(field(value, "gainers")).map(mover),
    losers: list(field(value, "losers")).map(mover),
  };
}

export const IMPORTANCES = ["low", "medium", "high"] as const;
export type Importance = (typeof IMPORTANCES)[number];

export interface AgendaEvent {
  readonly timeMs: number;
  readonly country: string;
  readonly title: string;
  readonly name: string;
  readonly importance: Importance;
  readonly forecast: string | null;
  readonly previous: string | null;
  readonly actual: string | null;
  readonly actualSource: string | null;
  readonly actualUrl: string | null;
}

function agendaEvent(value: unknown): AgendaEvent {
  const title = text(field(value, "title"));
  const name = isPlainObject(value) && typeof value.name === "string" ? value.name : title;
  return {
    timeMs: ms(field(value, "timeMs")),
    country: text(field(value, "country")),
    title,
    name,
    importance: enumValue(IMPORTANCES, field(value, "importance")),
    forecast: nullableText(field(value, "forecast")),
    previous: nullableText(field(value, "previous")),
    actual: nullableText(field(value, "actual")),
    actualSource: nullableText(field(value, "actualSource")),
    actualUrl: optionalWebAddress(field(value, "actualUrl")),
  };
}

export interface AgendaRecord extends Freshness {
  readonly day: string;
  readonly source: string;
  readonly sourceUrl: string;
  readonly actualsError: string | null;
  readonly events: readonly AgendaEvent[];
  readonly upcoming: readonly AgendaEvent[];
}

export function readAgenda(value: unknown): AgendaRecord {
  const upcoming = isPlainObject(value) && "upcoming" in value ? value.upcoming : [];
  return {
    ...freshness(value),
    day: text(field(value, "day")),
    source: text(field(value, "source")),
    sourceUrl: webAddress(field(value, "sourceUrl")),
    actualsError: nullableText(field(value, "actualsError")),
    events: list(field(value, "events")).map(agendaEvent),
    upcoming: list(upcoming).map(agendaEvent),
  };
}

export interface NewsItem {
  readonly title: string;
  readonly url: string;
  readonly publishedMs: number;
  readonly source: string;
  readonly category: "crypto" | "economy";
  readonly language: string;
  readonly licence: string;
}

export interface NewsSource extends Freshness {
  readonly id: string;
  readonly name: string;
  readonly category: string;
}

export interface NewsRecord {
  readonly items: readonly NewsItem[];
  readonly sources: readonly NewsSource[];
  readonly available: boolean;
}

function newsItem(value: unknown): NewsItem {
  return {
    title: text(field(value, "title")),
    url: webAddress(field(value, "url")),
    publishedMs: ms(field(value, "publishedMs")),
    source: text(field(value, "source")),
    category: enumValue(["crypto", "economy"] as const, field(value, "category")),
    language: text(field(value, "language")),
    licence: text(field(value, "licence")),
  };
}

export function readNews(value: unknown): NewsRecord {
  const items: NewsItem[] = [];
  for (const item of list(field(value, "items"))) {
    try {
      items.push(newsItem(item));
    } catch {
      // A malformed item is left out alone.
    }
  }
  return {
    items,
    sources: list(field(value, "sources")).map((s) => ({
      ...freshness(s),
      id: text(field(s, "id")),
      name: text(field(s, "name")),
      category: text(field(s, "category")),
    })),
    available: isPlainObject(value) && value.available === true,
  };
}

export const SUMMARY_STATUSES = ["ready", "writing", "due", "waiting", "failed", "no-key"] as const;
export type SummaryStatus = (typeof SUMMARY_STATUSES)[number];

export interface SummarySentence {
  readonly text: string;
  readonly sources: readonly string[];
}

export interface SummaryReference {
  readonly kind: "market" | "mover" | "news" | "event";
  readonly label: string;
  readonly title: string;
  readonly url: string | null;
}

export interface DailySummary {
  readonly slot: string;
  readonly writtenMs: number;
  readonly model: string;
  readonly costUsd: number;
  readonly headline: SummarySentence | null;
  readonly sentences: readonly SummarySentence[];
  readonly references: Readonly<Record<string, SummaryReference>>;
}

export interface SummaryState {
  readonly status: SummaryStatus;
  readonly slot: string;
  readonly slotStartMs: number;
  readonly nextSlotMs: number;
  readonly summary: DailySummary | null;
  readonly current: boolean;
  readonly error: string | null;
}

function sentence(value: unknown): SummarySentence {
  return { text: text(field(value, "text")), sources: list(field(value, "sources")).map(text) };
}

function summary(value: unknown): DailySummary {
  const refs = field(value, "references");
  if (!isPlainObject(refs)) throw unexpected("références attendues");
  const references: Record<string, SummaryReference> = {};
  for (const [id, r] of Object.entries(refs)) {
    references[id] = {
      kind: enumValue(["market", "mover", "news", "event"] as const, field(r, "kind")),
      label: text(field(r, "label")),
      title: text(field(r, "title")),
      url: optionalWebAddress(field(r, "url")),
    };
  }
  const cost = field(value, "costUsd");
  return {
    slot: text(field(value, "slot")),
    writtenMs: ms(field(value, "writtenMs")),
    model: text(field(value, "model")),
    costUsd: typeof cost === "number" ? cost : Number(decimalString(cost)),
    headline: nullable(sentence, field(value, "headline")),
    sentences: list(field(value, "sentences")).map(sentence),
    references,
  };
}

export function readSummaryState(value: unknown): SummaryState {
  return {
    status: enumValue(SUMMARY_STATUSES, field(value, "status")),
    slot: text(field(value, "slot")),
    slotStartMs: ms(field(value, "slotStartMs")),
    nextSlotMs: ms(field(value, "nextSlotMs")),
    summary: nullable(summary, field(value, "summary")),
    current: isPlainObject(value) && value.current === true,
    error: nullableText(field(value, "error")),
  };
}
