import { describe, expect, it } from "vitest";
import { axisLabel } from "./utcTime";

const at = (iso: string) => Date.parse(iso) / 1000;

describe("the equity chart's time axis", () => {
  it.each([
    ["2025-01-01T00:00:00Z", 0, "2025"],
    ["2024-04-01T00:00:00Z", 1, "avr. 2024"],
    ["2024-02-01T00:00:00Z", "month", "févr. 2024"],
    ["2024-04-08T00:00:00Z", 2, "8 avr."],
    ["2024-08-23T00:00:00Z", "day", "23 août"],
    ["2024-12-31T23:30:00Z", 3, "23:30"],
    ["2024-12-31T23:30:05Z", 4, "23:30:05"],
  ] as const)("labels %s (mark %s) in French and in UTC", (iso, mark, expected) => {
    expect(axisLabel(at(iso), mark)).toBe(expected);
  });

  it("never leaves a bare number for a day", () => {
    expect(axisLabel(at("2024-04-08T12:00:00Z"), 2)).toMatch(/\D/u);
  });
});
