import { describe, expect, it } from "vitest";
import { readBoard } from "./dailyRecords";
import {
  type CountedMarket,
  direction,
  dollars,
  histogram,
  percentText,
  scatter,
} from "./marketFigures";

const market = (percent: number, volume: number): CountedMarket => ({
  coin: `C${percent}:${volume}`,
  percent,
  direction: percent > 0 ? "up" : percent < 0 ? "down" : "flat",
  volume,
  category: "crypto",
  name: "C",
  hip3: false,
});

describe("the rounding rule", () => {
  it.each([
    ["0.00004", "flat", "0,00\u00a0%"],
    ["0.00005", "flat", "0,00\u00a0%"],
    ["0.00015", "up", "+0,02\u00a0%"],
    ["-0.00005", "flat", "0,00\u00a0%"],
    ["-0.000051", "down", "\u22120,01\u00a0%"],
    ["0.0123", "up", "+1,23\u00a0%"],
    ["-0.1", "down", "\u221210,00\u00a0%"],
  ])("%s reads %s and shows %s", (ratio, dir, shown) => {
    expect(direction(ratio)).toBe(dir);
    expect(percentText(ratio)).toBe(shown);
    // A flat market never shows a signed figure, and a signed one is never flat.
    expect(percentText(ratio).startsWith("0,00")).toBe(dir === "flat");
  });
});

describe("the board", () => {
  const board = {
    fetchedMs: 1,
    error: null,
    network: "n",
    listed: 2,
    counted: 2,
    up: 1,
    down: 1,
    flat: 0,
    volume24hUsd: "10",
    markets: [],
  };
  it("is rejected whole when its counts do not add up", () => {
    expect(() => readBoard({ ...board, flat: 1 })).toThrow("décompte des marchés incohérent");
    expect(readBoard(board).counted).toBe(2);
  });
});

describe("the scatter", () => {
  it("leaves out volumes of zero or less, from its points and its range", () => {
    const plot = scatter([market(3, 0), market(-2, -5), market(1, 2_000), market(25, 50_000)]);
    expect(plot.points.map((p) => p.market.volume)).toEqual([2_000, 50_000]);
    expect(plot.minLog).toBe(3);
    expect(plot.maxLog).toBe(5);
    for (const p of plot.points) expect(Number.isFinite(p.x)).toBe(true);
    // Beyond +20 % the dot sits on the edge.
    expect(plot.points[1]?.y).toBe(plot.yOf(20));
  });
  it("spans at least one decade", () => {
    const plot = scatter([market(1, 1_000), market(2, 1_000)]);
    expect(plot.maxLog - plot.minLog).toBe(1);
  });
});

describe("the histogram and amounts", () => {
  it("puts each market in the first bin whose test it meets", () => {
    const bins = histogram([
      market(-10, 1),
      market(-0.5, 1),
      market(0, 1),
      market(0.5, 1),
      market(10, 1),
    ]);
    expect(bins.map((b) => b.count)).toEqual([1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1]);
  });
  it.each([
    ["1230000", "1,23\u00a0M$"],
    ["850000", "850,00\u00a0k$"],
    ["42.5", "42,50\u00a0$"],
    ["999.996", "1,00\u00a0k$"],
    ["250", "250\u00a0$"],
  ])("%s dollars read %s", (amount, shown) => {
    expect(dollars(amount)).toBe(shown);
  });
});
