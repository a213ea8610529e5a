import { describe, expect, it } from "vitest";
import { contents, marketModeAvailable, marketSections } from "./reportMarkets";
import { readReport } from "./routineRecords";

// Read through the service's reader, so the fixture is a report as the service writes it.
const report = (assets: string[], blocks: unknown[]) =>
  readReport({
    id: "p_abcdefabcdef",
    routineId: "r_abcdefabcdef",
    routineName: "Brief",
    template: "brief_time",
    kind: "run",
    status: "done",
    firedBy: { kind: "manual", label: "Lancé à la main", scheduledMs: null },
    createdMs: 1,
    timeZone: "Europe/Paris",
    length: "detailed",
    assets,
    blocks,
  });

const news = (title: string, assets: string[], url = "https://journalducoin.com/") => ({
  title,
  source: "Journal du Coin",
  url,
  publishedMs: 10,
  assets,
});

const brief = report(
  ["BTC", "ETH"],
  [
    { id: "summary", lines: ["BTC monte."], model: "simulation" },
    {
      id: "variations",
      rows: [
        {
          asset: "BTC",
          price: "81840.5",
          change1hPct: "0.5",
          change24hPct: "-1.25",
          change7dPct: null,
        },
        { asset: "ETH", price: "3120", change1hPct: null, change24hPct: null, change7dPct: null },
      ],
    },
    { id: "funding", rows: [{ asset: "BTC", hourlyPct: "0.0012", annualizedPct: "10.512" }] },
    { id: "volatility", status: "unavailable", note: "bougies absentes" },
    {
      id: "news",
      items: [
        news("BTC au plus haut", ["BTC"]),
        news("Lien illisible", ["ETH"], "javascript:alert(1)"),
      ],
    },
    { id: "agenda", events: [] },
  ],
);

describe("a report read market by market", () => {
  it("gathers what each block says of each market, in the report's order", () => {
    const [btc, eth] = marketSections(brief);
    expect(btc).toEqual({
      asset: "BTC",
      price: "81840.5",
      changes: "1 h +0,5\u00a0% · 24 h \u22121,25\u00a0% · 7 j —",
      facts: [
        { label: "Funding", text: "0,0012\u00a0% par heure, 10,512\u00a0% sur un an" },
        { label: "Volatilité", text: "indisponible" },
      ],
      news: [expect.objectContaining({ title: "BTC au plus haut" })],
    });
    // No funding row for ETH, and its only news has no web address: it is not shown as naming it.
    expect(eth?.facts[0]).toEqual({ label: "Funding", text: "—" });
    expect(eth?.news).toEqual([]);
  });

  it.each([
    [["BTC", "ETH"], ["variations"], true],
    [["BTC"], ["variations"], false],
    [["BTC", "ETH"], ["news", "agenda", "summary"], false],
  ])("with markets %j and blocks %j, offers the market mode: %s", (assets, ids, offered) => {
    const blocks = ids.map((id) => (id === "summary" ? { id, lines: [] } : { id }));
    expect(marketModeAvailable(report(assets, blocks))).toBe(offered);
  });

  it("lists the summary then the blocks, or the summary, the markets and the agenda", () => {
    expect(contents(brief, "blocks").map((e) => e.label)).toEqual([
      "En bref",
      "Variations",
      "Funding",
      "Volatilité",
      "Actualités",
      "Agenda",
    ]);
    expect(contents(brief, "markets").map((e) => e.label)).toEqual([
      "En bref",
      "BTC",
      "ETH",
      "Agenda",
    ]);
    const ids = contents(brief, "markets").map((e) => e.id);
    expect(new Set(ids).size).toBe(ids.length);
  });
});
