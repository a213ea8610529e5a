import { afterEach, describe, expect, it, vi } from "vitest";
import {
  clampAnchor,
  dayInput,
  dayKeyDate,
  dayKeyStart,
  duration,
  entryR,
  meanR,
  readDecimalInput,
  stepMonth,
  totalR,
  winRate,
} from "./journalFigures";
import { PageTable } from "./journalPaging";

const NBSP = "\u00a0";

describe("journal figures", () => {
  it.each([
    [1.5, `+1,5${NBSP}R ▲`],
    [-2, `−2,0${NBSP}R ▼`],
    [0.04, `0,0${NBSP}R`],
    [-0.04, `0,0${NBSP}R`],
    [null, "—"],
  ])("shows an entry's R %s as %s", (v, shown) => expect(entryR(v)).toBe(shown));

  it("forms the summary figures", () => {
    expect(totalR(-2)).toBe("−2,0 ▼");
    expect(meanR(0.35)).toBe("+0,35 ▲");
    expect(winRate(55)).toBe(`55,0${NBSP}%`);
  });

  it.each([
    [45_000, `45${NBSP}s`],
    [400, `1${NBSP}s`],
    [(3 * 60 + 5) * 60_000, `3${NBSP}h 05${NBSP}min`],
    [(2 * 60 + 59.6) * 60_000, `3${NBSP}h`],
    [2.5 * 86_400_000, "2,5 jours"],
    [90_000, `2${NBSP}min`],
  ])("shows a duration of %s ms as %s", (ms, shown) => expect(duration(ms)).toBe(shown));

  it.each([
    ["−1,5", -1.5],
    ["1 000,25", 1000.25],
    ["1,2,3", null],
    ["abc", null],
    ["", null],
  ])("reads %s as %s", (input, value) => expect(readDecimalInput(input)).toBe(value));
});

describe("the calendar's clamp", () => {
  const original = process.env.TZ;
  afterEach(() => {
    process.env.TZ = original;
  });

  it.each(["America/Los_Angeles", "Asia/Tokyo"])(
    "stays within January 2000 and December 2099 in %s",
    (zone) => {
      process.env.TZ = zone;
      const january2000 = new Date(2000, 0, 15, 12).getTime();
      const before = stepMonth(january2000, -1);
      expect(new Date(before).getFullYear()).toBe(2000);
      expect(new Date(before).getMonth()).toBe(0);
      const december2099 = new Date(2099, 11, 15, 12).getTime();
      const after = stepMonth(december2099, 1);
      expect(new Date(after).getFullYear()).toBe(2099);
      expect(new Date(after).getMonth()).toBe(11);
      expect(new Date(clampAnchor(946684800000 - 1)).getMonth()).toBe(0);
    },
  );
});

describe("the period", () => {
  it("from 5 March to 5 March runs from its midnight to the next, and shows 5 March again", () => {
    const original = process.env.TZ;
    process.env.TZ = "Europe/Paris";
    const from = dayKeyStart("2024-03-05");
    const to = dayKeyDate("2024-03-05", 1).getTime();
    expect(from).toBe(Date.UTC(2024, 2, 4, 23));
    expect(to).toBe(Date.UTC(2024, 2, 5, 23));
    expect(dayInput(to - 1)).toBe("2024-03-05");
    // Across the change of hour the day is 23 hours long, and the field still shows that day.
    expect(dayKeyDate("2024-03-31", 1).getTime() - dayKeyStart("2024-03-31")).toBe(23 * 3600_000);
    expect(dayInput(dayKeyDate("2024-03-31", 1).getTime() - 1)).toBe("2024-03-31");
    process.env.TZ = original;
  });
});

describe("paging", () => {
  it("asks each page once and a failed page again only when the range changes", async () => {
    const asked: number[] = [];
    let fail = true;
    const table = new PageTable<number>(
      [0],
      250,
      async (page) => {
        asked.push(page);
        if (page === 2 && fail) throw new Error("panne");
        return Array.from({ length: 100 }, (_, i) => page * 100 + i);
      },
      vi.fn(),
    );
    table.need(50, 260);
    table.need(50, 260);
    await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
    expect(asked).toEqual([1, 2]);
    expect(table.at(150)).toBe(150);
    table.need(50, 260); // the same range again: not asked on every render
    await new Promise((r) => setTimeout(r, 0));
    expect(asked).toEqual([1, 2]);
    fail = false;
    table.need(60, 260);
    await new Promise((r) => setTimeout(r, 0));
    expect(asked).toEqual([1, 2, 2]);
    expect(table.at(249)).toBe(249);
  });
});
