import { describe, expect, it } from "vitest";
import { formatDecimal } from "./decimalText";
import { parseFrenchDecimal, parseFrenchNumber } from "./frenchNumberInput";

const shown = (text: string) => text.replace(/\./g, "\u202f").replace(/-/g, "\u2212");

describe("decimal texts", () => {
  it.each([
    ["1234567.123456789012345", {}, "1.234.567,123456789012345"],
    ["0.125", { decimals: 2 }, "0,12"],
    ["0.135", { decimals: 2 }, "0,14"],
    ["0.125", { decimals: 2, rounding: "half-up" }, "0,13"],
    ["-2.5", { decimals: 0 }, "-2"],
    ["-2.5", { decimals: 0, rounding: "half-up" }, "-3"],
    ["-0.004", { decimals: 2 }, "0,00"],
    ["-0", {}, "0"],
    ["12.5", { plus: true }, "+12,5"],
    ["12.50", {}, "12,50"],
    ["0.00", { plus: true }, "0,00"],
    ["99999999999999999999.99", { decimals: 1 }, "100.000.000.000.000.000.000,0"],
  ] as const)("%s with %o reads %s", (text, options, expected) => {
    expect(formatDecimal(text, options)).toBe(shown(expected));
  });

  it.each(["", "1e5", "1,5", "abc", "--1", "1.2.3", " 1"])("refuses %j", (text) => {
    expect(formatDecimal(text)).toBeNull();
  });
});

describe("French number input", () => {
  it.each([
    ["1 234,5", "1234.5"],
    ["1\u202f234\u00a0567", "1234567"],
    ["\u22123,25", "-3.25"],
    ["-0,5", "-0.5"],
    ["+7", "7"],
    [",5", "0.5"],
    ["0012", "12"],
    ["2.75", "2.75"],
    ["\u2009 42 \u3000", "42"],
  ])("%j reads %s", (input, expected) => {
    expect(parseFrenchDecimal(input)).toBe(expected);
  });

  it.each(["", " ", "-", "1,2,3", "1.234,5", "1,", "1e3", "12a", "−−1", "+-1", "0x10", "Infinity"])(
    "refuses %j",
    (input) => {
      expect(parseFrenchDecimal(input)).toBeNull();
      expect(parseFrenchNumber(input)).toBeNull();
    },
  );

  it("gives a number for a valid text", () => {
    expect(parseFrenchNumber("−1 000,25")).toBe(-1000.25);
  });
});
