import { describe, expect, it } from "vitest";
import { readReport } from "./routineRecords";

const report = (blocks: unknown[]) => ({
  id: "p_abcdefabcdef",
  routineId: "r_abcdefabcdef",
  routineName: "Brief",
  template: "brief_time",
  kind: "run",
  status: "done",
  firedBy: { kind: "manual", label: "Lancé à la main", scheduledMs: null },
  createdMs: 1,
  timeZone: "Europe/Paris",
  length: "short",
  blocks,
});

const newsItem = (over: Record<string, unknown> = {}) => ({
  title: "Le bitcoin reste au centre de l'attention",
  source: "Journal du Coin",
  url: "https://journalducoin.com/",
  publishedMs: 10,
  ...over,
});

const agendaEvent = (over: Record<string, unknown> = {}) => ({
  timeMs: 20,
  country: "US",
  name: "Taux de chômage",
  source: "Forex Factory",
  url: "https://www.forexfactory.com/calendar",
  ...over,
});

describe("readReport's news and agenda", () => {
  it("reads items and events with their defaults", () => {
    const r = readReport(
      report([
        { id: "news", items: [newsItem({ assets: ["BTC"], aiInput: false }), newsItem()] },
        {
          id: "agenda",
          events: [agendaEvent({ timeMs: null, importance: "high", actual: "4.1%" })],
        },
      ]),
    );
    expect(r.blocks[0]?.news).toEqual([
      {
        title: "Le bitcoin reste au centre de l'attention",
        source: "Journal du Coin",
        url: "https://journalducoin.com/",
        publishedMs: 10,
        assets: ["BTC"],
        aiInput: false,
      },
      expect.objectContaining({ assets: [], aiInput: true }),
    ]);
    expect(r.blocks[1]?.events).toEqual([
      {
        timeMs: null,
        country: "US",
        name: "Taux de chômage",
        importance: "high",
        forecast: null,
        previous: null,
        actual: "4.1%",
        source: "Forex Factory",
        url: "https://www.forexfactory.com/calendar",
      },
    ]);
    expect(readReport(report([{ id: "news" }])).blocks[0]?.news).toEqual([]);
  });

  it("keeps only web addresses as links", () => {
    for (const url of [
      "javascript:alert(1)",
      "file:///etc/passwd",
      "pas une adresse",
      "ftp://x.org/",
    ]) {
      const r = readReport(
        report([
          { id: "news", items: [newsItem({ url })] },
          { id: "agenda", events: [agendaEvent({ url })] },
        ]),
      );
      expect(r.blocks[0]?.news[0]?.url).toBeNull();
      expect(r.blocks[1]?.events[0]?.url).toBeNull();
    }
    expect(
      readReport(report([{ id: "news", items: [newsItem({ url: "http://a.fr/x" })] }])).blocks[0]
        ?.news[0]?.url,
    ).toBe("http://a.fr/x");
  });

  it("refuses what is not of its kind", () => {
    const cases: [unknown, RegExp][] = [
      [{ id: "news", items: [newsItem({ url: 3 })] }, /texte|text/i],
      [{ id: "news", items: [newsItem({ publishedMs: "10" })] }, /nombre|number/i],
      [{ id: "news", items: [newsItem({ aiInput: "oui" })] }, /.+/],
      [
        { id: "agenda", events: [agendaEvent({ importance: "urgent" })] },
        /importance inconnu : urgent/,
      ],
      [{ id: "agenda", events: [agendaEvent({ country: null })] }, /.+/],
    ];
    for (const [block, message] of cases)
      expect(() => readReport(report([block]))).toThrow(message);
  });
});
