import { describe, expect, it } from "vitest";
import { byteSize } from "./byteSize";
import { duration, remainingTime } from "./duration";
import {
  compactDollars,
  countedWord,
  dollars,
  figureTone,
  fixed,
  integer,
  percentage,
  periodInYears,
  signed,
  signedPercentage,
} from "./numberFormats";
import { compactSourceText } from "./sourceText";

// Written with visible marks: "_" a no-break space, "." a French group space, "-" the true minus.
const shown = (text: string) =>
  text.replace(/_/g, "\u00a0").replace(/\./g, "\u202f").replace(/-/g, "\u2212");

describe("number formats", () => {
  it.each([
    [fixed(1234567.891, 2), "1.234.567,89"],
    [fixed(-3.5), "-4"],
    [fixed(-0.004, 2), "0,00"],
    [fixed(-0.006, 2), "-0,01"],
    [fixed(0), "0"],
    [signed(2.5, 1), "+2,5"],
    [signed(0.0004, 2), "0,00"],
    [signed(-12, 0), "-12"],
    [integer(-1999.6), "-2.000"],
    [percentage(0.1234, 1), "12,3_%"],
    [percentage(-0.5), "-50_%"],
    [signedPercentage(0.0123), "+1,2_%"],
    [signedPercentage(-0.0994), "-9,9_%"],
    [signedPercentage(0.0996), "+10_%"],
    [signedPercentage(0.25), "+25_%"],
    [signedPercentage(0.25, 2), "+25,00_%"],
    [signedPercentage(-0.00001), "0,0_%"],
    [dollars(99.994), "99,99_$"],
    [dollars(-100), "-100_$"],
    [dollars(1234.5, true), "+1.235_$"],
    [dollars(0, true), "0,00_$"],
  ])("%s reads %s", (actual, expected) => {
    expect(actual).toBe(shown(expected));
  });

  it.each([
    [999.94, false, "1.000_$"],
    [999.95, false, "1,0_k$"],
    [-1500, false, "-1,5_k$"],
    [999_949, false, "999,9_k$"],
    [999_950, false, "1,0_M$"],
    [2_345_678, true, "+2,3_M$"],
    [999_950_000, false, "1,0_Md$"],
    [12_300_000_000, false, "12,3_Md$"],
    [42.5, true, "+42,50_$"],
  ])("compact dollars of %d (signed %s) read %s", (value, withPlus, expected) => {
    expect(compactDollars(value, withPlus)).toBe(shown(expected));
  });

  it("compact dollars honour the decimals at the unit boundary", () => {
    expect(compactDollars(999_994.9, false, 2)).toBe(shown("999,99_k$"));
    expect(compactDollars(999_995, false, 2)).toBe(shown("1,00_M$"));
  });

  it.each([
    [countedWord(0, "trade"), "0 trade"],
    [countedWord(1, "trade"), "1 trade"],
    [countedWord(2, "trade"), "2 trades"],
    [countedWord(12000, "cheval", "chevaux"), "12.000 chevaux"],
    [periodInYears(0.5), "6_mois"],
    [periodInYears(1), "1_an"],
    [periodInYears(1.2), "1_an"],
    [periodInYears(2.6), "3_ans"],
  ])("%s reads %s", (actual, expected) => {
    expect(actual).toBe(shown(expected));
  });

  it.each([
    [null, 2, null],
    [0.004, 2, null],
    [-0.004, 2, null],
    [0.006, 2, "up"],
    [-0.4, 0, null],
    [-0.6, 0, "down"],
  ] as const)("tone of %s at %d decimals is %s", (value, decimals, tone) => {
    expect(figureTone(value, decimals)).toBe(tone);
  });
});

describe("compact source texts", () => {
  it.each([
    ["1,234.5K", "1.234,5_k"],
    [">-12.50%", ">_-12,50_%"],
    ["<0.5M", "<_0,5_M"],
    ["+3B", "+3_Md"],
    ["1.2T", "1.200_Md"],
    ["1.2345T", "1.234,5_Md"],
    ["0.0004T", "0,4_Md"],
    ["12|-4.5K", "12 | -4,5_k"],
    ["n/a", "n/a"],
    ["1,23.4K", "1,23.4K"],
    ["abc|2K", "abc | 2_k"],
  ])("%s reads %s", (source, expected) => {
    const marks = expected === "n/a" || expected === "1,23.4K" ? expected : shown(expected);
    expect(compactSourceText(source)).toBe(marks);
  });
});

describe("sizes and durations", () => {
  it.each([
    [0, "0_o"],
    [1023, "1.023_o"],
    [1024, "1_Ko"],
    [1_048_575, "1.024_Ko"],
    [1_048_576, "1_Mo"],
    [5_505_024, "5,3_Mo"],
  ])("%d bytes read %s", (bytes, expected) => {
    expect(byteSize(bytes)).toBe(shown(expected));
  });

  it.each([
    [0, "0:00"],
    [59_999, "0:59"],
    [61_000, "1:01"],
    [3_599_000, "59:59"],
    [3_600_000, "1:00:00"],
    [37_230_000, "10:20:30"],
  ])("%d ms read %s", (ms, expected) => {
    expect(duration(ms)).toBe(expected);
  });

  it.each([
    [20_000, "<_1_min"],
    [30_000, "~_1_min"],
    [59 * 60_000, "~_59_min"],
    [65 * 60_000, "~_1_h_05"],
  ])("%d ms left read %s", (ms, expected) => {
    expect(remainingTime(ms)).toBe(shown(expected));
  });
});
