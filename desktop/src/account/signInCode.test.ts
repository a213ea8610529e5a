import { describe, expect, it } from "vitest";
import { addressPattern, desktopCode, phoneCode } from "./signInCode";

describe("code fields", () => {
  it("keeps the first six digits on the desktop", () => {
    expect(desktopCode("12a3 4567")).toBe("123456");
  });

  it.each([
    [
      "a pasted message with a spaced group",
      "",
      "Ton code Tavro : 482 913. Il expire dans 10 min.",
      true,
      "482913",
    ],
    ["a pasted message without a group", "", "code 1-2-3-4-5-6-7", true, "234567"],
    ["a group inside a longer number is no group", "", "ref 12345678", true, "345678"],
    ["a seventh digit typed after a full code", "123456", "1234569", false, "9"],
    ["typing", "12", "123", false, "123"],
  ])("phone: %s", (_name, previous, typed, pasted, expected) => {
    expect(phoneCode(previous, typed, pasted)).toBe(expected);
  });

  it.each([
    ["camille@exemple.fr", true],
    ["camille @exemple.fr", false],
    ["camille@exemple", false],
    ["ca@mille@exemple.fr", false],
    ["camille@exemple.", false],
  ])("address %s", (address, valid) => {
    expect(addressPattern.test(address)).toBe(valid);
  });
});
