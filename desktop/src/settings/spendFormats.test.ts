import { describe, expect, it } from "vitest";
import {
  callsText,
  costText,
  monthFigures,
  monthText,
  previousMonth,
  taskLabel,
  unreadableText,
} from "./spendFormats";
import { decodeSpend } from "./spendRecords";

const nb = (text: string) => text.replaceAll(" ", "\u00a0");

describe("spend formats", () => {
  it.each([
    [0, "0 $"],
    [0.004, "0,004 $"],
    [0.00456, "0,0046 $"],
    [0.01, "0,01 $"],
    [12.5, "12,50 $"],
    [1234.5, "1\u202f234,50 $"],
  ])("cost %s reads %s", (usd, shown) => {
    expect(costText(usd)).toBe(nb(shown));
  });

  it.each([
    [0, "0 appel"],
    [1, "1 appel"],
    [2, "2 appels"],
  ])("%s calls read %s", (calls, shown) => {
    expect(callsText(calls)).toBe(shown);
  });

  it.each([
    ["2026-01", "2025-12", "janvier 2026"],
    ["2026-03", "2026-02", "mars 2026"],
    ["2025-12", "2025-11", "décembre 2025"],
  ])("month %s follows %s and reads %s", (month, before, shown) => {
    expect(previousMonth(month)).toBe(before);
    expect(monthText(month)).toBe(shown);
  });

  it("says how many lines were left out, with the plural marks", () => {
    expect(unreadableText(0)).toBe("");
    expect(unreadableText(1)).toBe(" · 1 ligne illisible, non comptée");
    expect(unreadableText(2)).toBe(" · 2 lignes illisibles, non comptées");
  });

  it("labels known tasks and shows others raw", () => {
    expect(taskLabel("agent")).toBe("Agent de Rododizud Azaze");
    expect(taskLabel("read-message")).toBe("read-message");
    expect(taskLabel("toString")).toBe("toString");
  });
});

describe("spend record", () => {
  const answer = {
    asOfMs: 1,
    month: "2026-01",
    sinceMs: null,
    total: { costUsd: 0, calls: 0, failures: 0 },
    months: [{ month: "2026-01", costUsd: 1, calls: 2, failures: 0 }],
    uses: [],
    models: [],
    unreadable: 0,
  };

  it("counts a month without calls as zero", () => {
    const spend = decodeSpend(answer);
    expect(monthFigures(spend, "2025-12")).toEqual({ costUsd: 0, calls: 0, failures: 0 });
    expect(monthFigures(spend, "2026-01").calls).toBe(2);
  });

  it("rejects an answer missing a figure", () => {
    expect(() => decodeSpend({ ...answer, total: { costUsd: 0, calls: 0 } })).toThrow(/failures/u);
  });
});
