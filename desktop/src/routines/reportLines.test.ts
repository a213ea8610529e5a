import { describe, expect, it } from "vitest";
import { shortLine } from "./reportLines";
import type { ReportBlock } from "./routineRecords";

const block = (over: Partial<ReportBlock>): ReportBlock => ({
  id: "variations",
  status: "ok",
  note: null,
  sources: [],
  rows: [],
  lines: [],
  model: null,
  extra: {},
  ...over,
});

describe("shortLine", () => {
  it("writes the facts of each market, leaving out what is missing", () => {
    expect(
      shortLine(
        block({
          rows: [
            { asset: "BTC", change1hPct: "0.53", change24hPct: "-1.20", change7dPct: null },
            { asset: "ETH", change1hPct: null, change24hPct: null, change7dPct: null },
          ],
        }),
      ),
    ).toBe("Variations : BTC +0,53\u00a0% sur 1 h, \u22121,2\u00a0% sur 24 h · ETH : indisponible");
    expect(
      shortLine(
        block({
          id: "funding",
          rows: [{ asset: "BTC", hourlyPct: "0.00125", annualizedPct: "10.95" }],
        }),
      ),
    ).toBe("Funding : BTC 0,00125\u00a0% par heure, 10,95\u00a0% sur un an");
    expect(
      shortLine(
        block({
          id: "previous_session",
          extra: { complete: false },
          rows: [{ asset: "BTC", low: "1", high: "3", close: "2", closeInRangePct: "50.0" }],
        }),
      ),
    ).toBe("Session précédente : BTC de 1 à 3, dernière clôture 5 min 2 (50\u00a0% du range)");
  });

  it("says when there is nothing, or the block is unavailable", () => {
    expect(shortLine(block({ id: "news" }))).toBe(
      "Actualités : aucune actualité pour ces marchés sur la période.",
    );
    expect(shortLine(block({ id: "key_levels" }))).toBe("Niveaux clés : rien à signaler.");
    expect(shortLine(block({ id: "agenda", status: "unavailable", note: "pas de source" }))).toBe(
      "Agenda : indisponible (pas de source)",
    );
    expect(shortLine(block({ id: "summary", lines: ["BTC est à 70 966,6."] }))).toBe(
      "En bref : BTC est à 70 966,6.",
    );
  });
});
