import { afterEach, describe, expect, it, vi } from "vitest";
import { MarketDirectory } from "./marketDirectory";
import { fallbackMarketEntry, type MarketEntry, readMarketEntry } from "./marketEntry";

describe("market entries", () => {
  it("shows a missing dex code by its bare name, other, deployed by its dex", () => {
    expect(fallbackMarketEntry("xyz:GOLD")).toEqual({
      coin: "xyz:GOLD",
      dex: "xyz",
      name: "GOLD",
      category: "other",
      detail: "",
      deployer: "xyz",
      volume24hUsd: 0,
    });
    expect(fallbackMarketEntry("ETH")).toMatchObject({
      name: "Ethereum",
      category: "crypto",
      deployer: "Hyperliquid",
      dex: "",
    });
  });

  it("names crypto codes from the table, maps unknown categories to other, zeroes a bad volume", () => {
    const base = { detail: "", deployer: "Hyperliquid" };
    expect(
      readMarketEntry({ ...base, coin: "BTC", name: "BTC", category: "crypto" }),
    ).toMatchObject({ name: "Bitcoin", volume24hUsd: 0 });
    expect(
      readMarketEntry({
        ...base,
        coin: "xyz:GOLD",
        name: "Or",
        category: "gems",
        volume24hUsd: "9",
      }),
    ).toMatchObject({ name: "Or", category: "other", dex: "xyz", volume24hUsd: 0 });
  });
});

describe("the shared directory", () => {
  afterEach(() => vi.useRealTimers());

  it("reads on first use, retries a failure after a minute and refreshes a copy after 15", async () => {
    vi.useFakeTimers();
    const entry: MarketEntry = fallbackMarketEntry("BTC");
    const read = vi
      .fn<() => Promise<MarketEntry[]>>()
      .mockRejectedValueOnce(new Error("down"))
      .mockResolvedValue([entry]);
    const directory = new MarketDirectory(read, () => Date.now());
    const seen = vi.fn();
    const stop = directory.subscribe(seen);
    await vi.advanceTimersByTimeAsync(0);
    expect(read).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(read).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(read).toHaveBeenCalledTimes(2);
    expect(directory.current()?.entries.get("BTC")).toEqual(entry);
    expect(seen).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(899_999);
    expect(read).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(read).toHaveBeenCalledTimes(3);
    stop();
    await vi.advanceTimersByTimeAsync(2_000_000);
    expect(read).toHaveBeenCalledTimes(3);
  });

  it("a second view does not read again within the interval", async () => {
    vi.useFakeTimers();
    const read = vi.fn<() => Promise<MarketEntry[]>>().mockResolvedValue([]);
    const directory = new MarketDirectory(read, () => Date.now());
    const first = directory.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(0);
    first();
    directory.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(1000);
    expect(read).toHaveBeenCalledTimes(1);
  });
});
