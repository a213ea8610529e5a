import { describe, expect, it } from "vitest";
import { newsLine, shortLine } from "./reportLines";
import type { AgendaEvent, NewsItem, ReportBlock } from "./routineRecords";

const block = (over: Partial<ReportBlock>): ReportBlock => ({
  id: "variations",
  status: "ok",
  note: null,
  sources: [],
  rows: [],
  lines: [],
  model: null,
  news: [],
  events: [],
  extra: {},
  ...over,
});

// 1 June 2026, 08:30 and 14:30 in Paris.
const MORNING = Date.UTC(2026, 5, 1, 6, 30);
const AFTERNOON = Date.UTC(2026, 5, 1, 12, 30);

const item = (title: string, over: Partial<NewsItem> = {}): NewsItem => ({
  title,
  source: "CoinDesk",
  url: "https://www.coindesk.com/",
  publishedMs: MORNING,
  assets: [],
  aiInput: true,
  ...over,
});

const event = (over: Partial<AgendaEvent>): AgendaEvent => ({
  timeMs: AFTERNOON,
  country: "US",
  name: "Inflation mensuelle (IPC)",
  importance: "high",
  forecast: "0.3%",
  previous: "0.2%",
  actual: null,
  source: "Forex Factory",
  url: "https://www.forexfactory.com/calendar",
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

  it("writes each agenda event with its time, values, importance and source", () => {
    expect(
      shortLine(
        block({
          id: "agenda",
          events: [
            event({ actual: "0.4%" }),
            event({
              timeMs: null,
              country: "EUR",
              name: "Jour férié",
              importance: "low",
              forecast: null,
              previous: null,
              url: null,
            }),
          ],
        }),
        "Europe/Paris",
      ),
    ).toBe(
      "Agenda : 14:30 US Inflation mensuelle (IPC) (prévu 0.3%, précédent 0.2%, publié 0.4%), importance forte · Forex Factory · journée EUR Jour férié · Forex Factory",
    );
  });

  it("links the first three readable news items and counts the rest and those set aside", () => {
    const line = newsLine(
      block({
        id: "news",
        news: [
          item("Un", { aiInput: false }),
          item("Lien illisible", { url: null }),
          item("Deux", { source: "BCE", publishedMs: AFTERNOON }),
          item("Trois"),
          item("Quatre"),
          item("Cinq"),
        ],
      }),
      "Europe/Paris",
    );
    expect(line.lead).toBe("Actualités : ");
    expect(line.items).toEqual([
      {
        title: "Un",
        url: "https://www.coindesk.com/",
        tail: " (CoinDesk, 08:30, non lu par l'IA)",
      },
      { title: "Deux", url: "https://www.coindesk.com/", tail: " (BCE, 14:30)" },
      { title: "Trois", url: "https://www.coindesk.com/", tail: " (CoinDesk, 08:30)" },
    ]);
    expect(line.rest).toBe(
      " · 2 autres actualités dans le détail · 1 actualité écartée : lien vers la source illisible",
    );
    // Nothing readable: the set-aside count alone; nothing at all: the nothing text.
    const onlyBad = newsLine(block({ id: "news", news: [item("X", { url: null })] }));
    expect([onlyBad.lead, onlyBad.items.length, onlyBad.rest]).toEqual([
      "Actualités : ",
      0,
      "1 actualité écartée : lien vers la source illisible",
    ]);
    expect(newsLine(block({ id: "news" })).lead).toBe(
      "Actualités : aucune actualité pour ces marchés sur la période.",
    );
    const partial = newsLine(
      block({ id: "news", status: "partial", note: "sans CoinDesk", news: [item("Un")] }),
      "Europe/Paris",
    );
    expect(partial.lead).toBe("Actualités : partiel (sans CoinDesk) · ");
    expect(newsLine(block({ id: "news", status: "unavailable", note: "hors ligne" })).lead).toBe(
      "Actualités : indisponible (hors ligne)",
    );
  });
});
