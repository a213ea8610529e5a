import { describe, expect, it } from "vitest";
import { frenchValue, limitedEvents, nextEvent, remainingEvents } from "./agendaState";
import type { AgendaEvent, SummaryState } from "./dailyRecords";
import { readAgenda, readMovers } from "./dailyRecords";
import { shouldAsk, spaced } from "./summaryText";

const NOW = 1_797_843_600_000;
const event = (minutes: number, importance: AgendaEvent["importance"] = "high"): AgendaEvent => ({
  timeMs: NOW + minutes * 60_000,
  country: "US",
  title: `t${minutes}`,
  name: `n${minutes}`,
  importance,
  forecast: null,
  previous: null,
  actual: minutes <= 0 ? "1.0%" : null,
  actualSource: null,
  actualUrl: null,
});

describe("the limited agenda", () => {
  it("with 2 past and 7 coming events shows the 5 coming ones", () => {
    const events = [-20, -10, 10, 20, 30, 40, 50, 60, 70].map((m) => event(m));
    const remaining = remainingEvents(events, NOW);
    const shown = limitedEvents(remaining, nextEvent(events, [], NOW), NOW);
    expect(shown.map((e) => e.title)).toEqual(["t10", "t20", "t30", "t40", "t50"]);
  });
  it("with 2 past and 3 coming ones shows all 5", () => {
    const events = [-20, -10, 10, 20, 30].map((m) => event(m));
    const shown = limitedEvents(remainingEvents(events, NOW), nextEvent(events, [], NOW), NOW);
    expect(shown).toHaveLength(5);
  });
});

describe("calendar values", () => {
  it.each([
    ["3.2%", "3,2\u00a0%"],
    ["-0.1%", "\u22120,1\u00a0%"],
    ["<0.5%", "< 0,5\u00a0%"],
    ["250K", "250k"],
    ["1,234.5M", "1\u202f234,5M"],
    ["2.5B", "2,5Md"],
    ["1.2345T", "1\u202f234,5Md"],
    ["1.0%|2.0%", "1,0\u00a0% | 2,0\u00a0%"],
    ["élevé", "élevé"],
  ])("%s reads %s", (value, shown) => {
    expect(frenchValue(value)).toBe(shown);
  });
});

describe("optional links", () => {
  it("read as null when malformed, without rejecting the record", () => {
    const agenda = readAgenda({
      fetchedMs: 1,
      error: null,
      day: "2026-12-21",
      source: "s",
      sourceUrl: "https://x.example/",
      actualsError: null,
      events: [{ ...event(0), actualUrl: "javascript:alert(1)" }],
    });
    expect(agenda.events[0]?.actualUrl).toBeNull();
    const mover = {
      id: "a",
      symbol: "A",
      name: "A",
      rank: 1,
      priceUsd: "1",
      change24h: "0.1",
      url: "not a url",
    };
    const movers = readMovers({
      fetchedMs: 1,
      error: null,
      attribution: "a",
      attributionUrl: "https://x.example/",
      universe: 100,
      excluded: 0,
      compared: 1,
      gainers: [mover],
      losers: [],
    });
    expect(movers.gainers[0]?.url).toBeNull();
  });
});

describe("the summary", () => {
  const state = (status: SummaryState["status"], slot: string): SummaryState => ({
    status,
    slot,
    slotStartMs: 0,
    nextSlotMs: 0,
    summary: null,
    current: false,
    error: null,
  });
  it("asks once per due slot", () => {
    expect(shouldAsk(state("due", "2026-12-21T07"), null)).toBe(true);
    expect(shouldAsk(state("due", "2026-12-21T07"), "2026-12-21T07")).toBe(false);
    expect(shouldAsk(state("due", "2026-12-21T13"), "2026-12-21T07")).toBe(true);
    expect(shouldAsk(state("writing", "2026-12-21T13"), null)).toBe(false);
  });
  it("spaces grouped numbers and units", () => {
    expect(spaced("volume 1 234 567 M$ et 12 %")).toBe(
      "volume 1\u202f234\u202f567\u00a0M$ et 12\u00a0%",
    );
  });
});
