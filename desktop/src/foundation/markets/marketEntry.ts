import { array, field, isPlainObject, text } from "../readers";
import { coinName } from "./coinNames";

export const MARKET_CATEGORIES = [
  "crypto",
  "stocks",
  "indices",
  "metals",
  "energy",
  "forex",
  "etf",
  "rates",
  "other",
] as const;
export type MarketCategory = (typeof MARKET_CATEGORIES)[number];

export const marketCategoryLabel: Record<MarketCategory, string> = {
  crypto: "Crypto",
  stocks: "Actions",
  indices: "Indices",
  metals: "Métaux",
  energy: "Énergie",
  forex: "Forex",
  etf: "ETF",
  rates: "Taux",
  other: "Autres",
};

export interface MarketEntry {
  readonly coin: string;
  /** The venue that deployed the market: the code's prefix, empty for the main crypto markets. */
  readonly dex: string;
  readonly name: string;
  readonly category: MarketCategory;
  readonly detail: string;
  readonly deployer: string;
  readonly volume24hUsd: number;
}

const DEX_PREFIX = /^([a-z0-9]{1,20}):(.+)$/;

/** The dex of a market code and the code without it. */
export function splitMarketCode(coin: string): { readonly dex: string; readonly bare: string } {
  const match = DEX_PREFIX.exec(coin);
  return match ? { dex: match[1] as string, bare: match[2] as string } : { dex: "", bare: coin };
}

function category(value: unknown): MarketCategory {
  return (MARKET_CATEGORIES as readonly unknown[]).includes(value)
    ? (value as MarketCategory)
    : "other";
}

export function readMarketEntry(value: unknown): MarketEntry {
  const coin = text(field(value, "coin"));
  const name = text(field(value, "name"));
  const entryCategory = category(field(value, "category"));
  const volume = isPlainObject(value) ? value.volume24hUsd : undefined;
  const shownName = entryCategory === "crypto" && name === coin ? (coinName(coin) ?? name) : name;
  return {
    coin,
    dex: splitMarketCode(coin).dex,
    name: shownName,
    category: entryCategory,
    detail: text(field(value, "detail")),
    deployer: text(field(value, "deployer")),
    volume24hUsd: typeof volume === "number" && Number.isFinite(volume) ? volume : 0,
  };
}

export function readMarketDirectory(value: unknown): MarketEntry[] {
  return array(field(value, "directory")).map(readMarketEntry);
}

/** What a code missing from the directory is shown as. */
export function fallbackMarketEntry(coin: string): MarketEntry {
  const { dex, bare } = splitMarketCode(coin);
  return {
    coin,
    dex,
    name: coinName(bare) ?? bare,
    category: dex === "" ? "crypto" : "other",
    detail: "",
    deployer: dex === "" ? "Hyperliquid" : dex,
    volume24hUsd: 0,
  };
}
