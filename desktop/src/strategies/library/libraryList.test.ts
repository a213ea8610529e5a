import { describe, expect, it } from "vitest";
import { summaryJson } from "../strategyFixtures";
import { readStrategySummary } from "../strategyRecords";
import { librarySections, matchesSearch } from "./libraryList";

const summary = (id: number, overrides: Record<string, unknown> = {}) =>
  readStrategySummary(
    summaryJson({ strategyId: `st_${id}`, name: `Stratégie ${id}`, ...overrides }),
  );
const options = { search: "", type: "all" as const, running: new Set<string>(), directory: null };

describe("library sections", () => {
  it("ignores the search below seven strategies and applies it from seven", () => {
    const six = Array.from({ length: 6 }, (_, index) => summary(index));
    expect(librarySections(six, { ...options, search: "zzz" })).toMatchObject({ searching: false });
    expect(librarySections(six, { ...options, search: "zzz" }).finished).toHaveLength(6);
    const seven = [...six, summary(6, { name: "Élan d'été" })];
    const found = librarySections(seven, { ...options, search: "  ELAN  ete " });
    expect(found.searching).toBe(true);
    expect(found.finished.map((s) => s.strategyId)).toEqual(["st_6"]);
  });

  it("searches the market's directory name too", () => {
    const seven = Array.from({ length: 7 }, (_, index) =>
      summary(index, { market: index === 3 ? "xyz:GOLD" : "BTC" }),
    );
    expect(librarySections(seven, { ...options, search: "gold" }).finished).toHaveLength(1);
    expect(
      librarySections(seven, { ...options, search: "bitcoin 2" }).finished.map((s) => s.strategyId),
    ).toEqual(["st_2"]);
  });

  it("is typed only with more than one type, a missing type counting as one", () => {
    const systematic = [summary(1), summary(2)];
    expect(librarySections(systematic, { ...options, type: "hybrid" })).toMatchObject({
      typed: false,
    });
    expect(librarySections(systematic, { ...options, type: "hybrid" }).finished).toHaveLength(2);
    const mixed = [summary(1), summary(2, { strategyType: null })];
    const filtered = librarySections(mixed, { ...options, type: "systematic" });
    expect(filtered.typed).toBe(true);
    expect(filtered.finished.map((s) => s.strategyId)).toEqual(["st_1"]);
  });

  it("never type-filters strategies under construction, nor counts them for the mode", () => {
    const list = [
      summary(1),
      summary(2, { status: "empty", strategyType: null, latestVersion: 0 }),
    ];
    const sections = librarySections(list, { ...options, type: "hybrid" });
    expect(sections.typed).toBe(false);
    expect(sections.building.map((s) => s.strategyId)).toEqual(["st_2"]);
  });

  it("lists a strategy running live outside the finished section", () => {
    const sections = librarySections([summary(1), summary(2)], {
      ...options,
      running: new Set(["st_1"]),
    });
    expect(sections.finished.map((s) => s.strategyId)).toEqual(["st_2"]);
  });

  it("marks twin names", () => {
    const list = [summary(1, { name: "Même" }), summary(2, { name: "Même" }), summary(3)];
    expect([...librarySections(list, options).twins]).toEqual(["st_1", "st_2"]);
  });

  it("needs every word", () => {
    expect(matchesSearch("Rebond RSI BTC Bitcoin", "rsi eth")).toBe(false);
  });
});
