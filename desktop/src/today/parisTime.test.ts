import { describe, expect, it } from "vitest";
import { parisHour } from "./parisTime";
import { nextHour } from "./summaryText";
import { greeting } from "./TodayModule";

describe("Paris hours", () => {
  it.each([
    [Date.UTC(2026, 11, 21, 6, 0), 7, "Bonjour"], // winter, UTC+1
    [Date.UTC(2026, 6, 21, 17, 0), 19, "Bonsoir"], // summer, UTC+2
    [Date.UTC(2026, 11, 21, 3, 59), 4, "Bonsoir"],
    [Date.UTC(2026, 11, 21, 4, 0), 5, "Bonjour"],
  ])("%i is %i h in Paris, %s", (ms, hour, words) => {
    expect(parisHour(ms)).toBe(hour);
    expect(nextHour(ms)).toBe(`${hour}\u00a0h`);
    expect(greeting(ms)).toBe(words);
  });
});
