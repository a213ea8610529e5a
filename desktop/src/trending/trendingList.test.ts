import { describe, expect, it } from "vitest";
import { row } from "./traderFixtures";
import { compareRows, DEFAULT_FILTERS, partition, type Sort } from "./trendingList";

const open = { ...DEFAULT_FILTERS, historyEnabled: false };
const addresses = (rows: { address: string }[]) => rows.map((r) => r.address.slice(-2));

describe("the sort", () => {
  it.each<Sort["direction"]>(["desc", "asc"])(
    "puts rows without a value last, by rank, when %s",
    (direction) => {
      const rows = [
        row(3, { progression: null }),
        row(1, { progression: null }),
        row(2, { progression: 5 }),
        row(4, { progression: -2 }),
      ];
      const sorted = [...rows].sort((a, b) => compareRows(a, b, { key: "progression", direction }));
      expect(sorted.map((r) => r.rank)).toEqual(direction === "desc" ? [2, 4, 1, 3] : [4, 2, 1, 3]);
    },
  );

  it("keeps rank order for equal values, then address order for equal ranks", () => {
    const a = row(2, { progression: 1, address: `0x${"b".repeat(40)}` });
    const b = row(2, { progression: 1, address: `0x${"a".repeat(40)}` });
    const c = row(1, { progression: 1 });
    const sorted = [a, b, c].sort((x, y) =>
      compareRows(x, y, { key: "progression", direction: "desc" }),
    );
    expect(sorted).toEqual([c, b, a]);
  });

  it("orders drawdowns by magnitude, whatever sign they came with", () => {
    const rows = [
      row(1, {}, { maxDrawdownPct: -0.1 }),
      row(2, {}, { maxDrawdownPct: 0.3 }),
      row(3, {}, { maxDrawdownPct: -0.2 }),
    ];
    const sorted = [...rows].sort((a, b) =>
      compareRows(a, b, { key: "drawdown", direction: "desc" }),
    );
    expect(sorted.map((r) => r.rank)).toEqual([2, 3, 1]);
  });
});

describe("the filters", () => {
  it.each([
    [0.3, true],
    [-0.3, true],
    [0.301, false],
    [-0.301, false],
  ])("a drawdown limit of 30 with a drawdown of %s keeps it: %s", (dd, kept) => {
    const p = partition(
      [row(1, {}, { maxDrawdownPct: dd })],
      { ...open, maxDrawdownPct: 30 },
      { key: "pnl", direction: "desc" },
    );
    expect(p.shown.length).toBe(kept ? 1 : 0);
    expect(p.excluded).toBe(kept ? 0 : 1);
  });

  it("keeps an activity that fell by exactly the limit", () => {
    const p = partition(
      [row(1, { activityChange: -0.2 })],
      { ...open, minActivityPct: -20 },
      { key: "pnl", direction: "desc" },
    );
    expect(p.shown).toHaveLength(1);
  });

  it("matches a listed asset against a dex market of the same symbol", () => {
    const r = row(1, {}, { topAssets: [{ coin: "xyz:BTC", share: 1 }] });
    expect(
      partition([r], { ...open, assets: "btc; eth" }, { key: "pnl", direction: "desc" }).shown,
    ).toHaveLength(1);
    expect(
      partition([r], { ...open, assets: "SOL" }, { key: "pnl", direction: "desc" }).shown,
    ).toHaveLength(0);
  });

  it("drops a row without copy measures as soon as a copy limit is set", () => {
    const p = partition(
      [row(1)],
      { ...open, maxCopyCostPct: 50 },
      { key: "pnl", direction: "desc" },
    );
    expect(p.shown).toHaveLength(0);
  });

  it("groups rows without figures apart, without counting them as analysed", () => {
    const failed = row(2, {
      analysis: { status: "failed", error: "x", analyzedAt: 1, indicators: null, alerts: [] },
    });
    const p = partition([row(3, {}, null), failed, row(1)], open, {
      key: "pnl",
      direction: "desc",
    });
    expect(addresses(p.shown)).toEqual(["01"]);
    expect(addresses(p.failed)).toEqual(["02"]);
    expect(addresses(p.waiting)).toEqual(["03"]);
    expect(p.analysed).toBe(1);
  });
});
