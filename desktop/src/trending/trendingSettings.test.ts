import { describe, expect, it } from "vitest";
import { readSettings } from "./trendingSettings";

describe("stored settings", () => {
  it("fall back field by field", () => {
    const s = readSettings(
      JSON.stringify({
        period: 14,
        sort: { key: "copyCost", direction: "asc" },
        wallet: { capital: 5, maxLeverage: 10 },
        filters: {
          tradesEnabled: true,
          classes: ["metals", "moon", "crypto"],
          assets: "x".repeat(300),
        },
        filtersVersion: 1,
      }),
    );
    expect(s.period).toBe(30);
    expect(s.sort).toEqual({ key: "copyCost", direction: "asc" });
    expect(s.wallet).toEqual({ capital: 1000, maxLeverage: 10 });
    expect(s.filters.tradesEnabled).toBe(false);
    expect(s.filters.classes).toEqual(["crypto", "metals"]);
    expect(s.filters.assets).toHaveLength(200);
  });

  it("read garbage as the defaults", () => {
    expect(readSettings("{not json").period).toBe(30);
    expect(readSettings(null).sort).toEqual({ key: "progression", direction: "desc" });
  });
});
