import { describe, expect, it } from "vitest";
import { amountText, amountValid, chosenAmount, readAmount, rewriteAmount } from "./liveAmount";

describe("the launch amount", () => {
  it.each([
    ["1 000 $", 1000],
    ["1\u202f000", 1000],
    ["1\u00a0000,50", 1000.5],
    ["$2500", 2500],
    ["  750 ", 750],
    ["12,5", 12.5],
    ["9", 9],
    ["1.000,5", null],
    ["1,000,5", null],
    ["-20", null],
    ["1e3", null],
    ["dix", null],
    ["", null],
    [",5", null],
  ])("reads %j as %j", (typed, expected) => {
    expect(readAmount(typed)).toBe(expected);
  });

  it.each([
    [9, false],
    [10, true],
    [1_000_000, true],
    [1_000_000.01, false],
    [null, false],
  ])("%j is valid: %j", (value, valid) => {
    expect(amountValid(value)).toBe(valid);
  });

  it("writes the amount back in French on leaving, and reads that writing back", () => {
    const rewritten = rewriteAmount("1234567,891");
    expect(rewritten).toBe("1\u202f234\u202f567,89");
    expect(readAmount(rewritten)).toBe(1234567.89);
    expect(rewriteAmount("n'importe")).toBe("n'importe");
  });

  it("takes the preset while the field is blank and sends at most 2 decimals", () => {
    expect(chosenAmount(5000, "  ")).toBe(5000);
    expect(chosenAmount(5000, "2 000")).toBe(2000);
    expect(amountText(12.345)).toBe("12.35");
    expect(amountText(1000)).toBe("1000");
  });
});
