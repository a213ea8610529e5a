import { describe, expect, it } from "vitest";
import { curvePoints } from "./CurvesChart";
import { candleAt, tradeMarkers } from "./marketMarkers";
import { eventTime, feeRateText, gapText, monthlyText, tradeTime } from "./resultFormats";

describe("the result's formats", () => {
  it.each([
    [-1.5, "\u22121,5\u00a0point"],
    [-2, "\u22122,0\u00a0points"],
    [1.96, "+2,0\u00a0points"],
    [0.4, "+0,4\u00a0point"],
  ])("words a gap of %d points", (pts, text) => {
    expect(gapText(pts)).toBe(text);
  });

  it("words fee rates, monthly costs and UTC times", () => {
    expect(feeRateText(0.00045)).toBe("0,045\u00a0%");
    expect(feeRateText(0)).toBe("0\u00a0%");
    expect(monthlyText(0.0042)).toBe("0,42\u00a0%");
    expect(monthlyText(0.034)).toBe("3,4\u00a0%");
    expect(tradeTime(Date.UTC(2026, 11, 21, 8, 5))).toBe("21/12/26 08:05");
    expect(eventTime(Date.UTC(2026, 11, 21, 8, 5))).toBe("21/12/2026 08:05 UTC");
  });

  it("keeps the later of two curve points within one second", () => {
    expect(
      curvePoints([
        [2500, 0.2],
        [2000, 0.1],
        [1000, 0],
      ]),
    ).toEqual([
      { time: 1, value: 0 },
      { time: 2, value: 20 },
    ]);
  });
});

describe("the market chart's markers", () => {
  const starts = [3_600_000, 7_200_000, 10_800_000];

  it("put a trade opened before the first candle on the first candle", () => {
    expect(candleAt(starts, 1000)).toBe(3_600_000);
    const markers = tradeMarkers(
      starts,
      [{ side: "long", openMs: 1000, closeMs: 7_300_000, entryPrice: 1, exitPrice: 2 }],
      [],
    );
    expect(markers.map((m) => [m.time, m.shape, m.position])).toEqual([
      [3_600_000, "arrowUp", "belowBar"],
      [7_200_000, "circle", "aboveBar"],
    ]);
  });

  it("put each opening on the last candle starting at or before it, sorted by time", () => {
    expect(candleAt(starts, 10_799_999)).toBe(7_200_000);
    expect(candleAt(starts, 99_000_000)).toBe(10_800_000);
    expect(candleAt([], 5)).toBeNull();
    const markers = tradeMarkers(
      starts,
      [{ side: "short", openMs: 10_900_000, closeMs: null, entryPrice: 1, exitPrice: null }],
      [{ side: "short", openMs: 3_700_000, closeMs: 7_300_000, entryPrice: 1, exitPrice: 1 }],
    );
    expect(markers.map((m) => [m.time, m.shape, m.who])).toEqual([
      [3_600_000, "square", "copy"],
      [7_200_000, "circle", "copy"],
      [10_800_000, "arrowDown", "trader"],
    ]);
  });
});
