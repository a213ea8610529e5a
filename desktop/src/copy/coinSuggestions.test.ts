import { describe, expect, it } from "vitest";
import type { MarketEntry } from "../foundation/markets/marketEntry";
import { coinSuggestions } from "./coinSuggestions";

const entry = (coin: string, name: string, volume24hUsd: number, detail = ""): MarketEntry => ({
  coin,
  dex: "",
  name,
  category: "crypto",
  detail,
  deployer: "Hyperliquid",
  volume24hUsd,
});

const markets = [
  entry("ETH", "Ethereum", 900),
  entry("BTC", "Bitcoin", 1000),
  entry("xyz:GOLD", "Or", 50, "Métal précieux"),
  entry("SOL", "Solana", 300),
  ...Array.from({ length: 10 }, (_, i) => entry(`C${i}`, `Coin ${i}`, i)),
];

describe("the phone's excluded-coin picker", () => {
  it("puts the exact coin first, then names starting with the text, then by volume", () => {
    expect(coinSuggestions(markets, [], "sol").shown.map((e) => e.coin)).toEqual(["SOL"]);
    expect(
      coinSuggestions(markets, [], "")
        .shown.slice(0, 3)
        .map((e) => e.coin),
    ).toEqual(["BTC", "ETH", "SOL"]);
    expect(coinSuggestions(markets, [], "c1").shown[0]?.coin).toBe("C1");
  });

  it("searches every word without accents, leaves out what is excluded, and counts the rest", () => {
    expect(coinSuggestions(markets, [], "metal precieux").shown.map((e) => e.coin)).toEqual([
      "xyz:GOLD",
    ]);
    expect(coinSuggestions(markets, ["BTC"], "bitcoin").shown).toEqual([]);
    const all = coinSuggestions(markets, [], "");
    expect(all.shown).toHaveLength(8);
    expect(all.more).toBe(markets.length - 8);
  });
});
