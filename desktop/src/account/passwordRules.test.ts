import { describe, expect, it } from "vitest";
import { checkPassword, passwordRules } from "./passwordRules";

const rulesText =
  "Le mot de passe demande 12 caractères au moins, avec une minuscule, une majuscule, un chiffre et un symbole.";

describe("checkPassword", () => {
  it.each([
    ["Soleil-2026!x", null],
    ["soleil-2026!x", rulesText],
    ["SOLEIL-2026!X", rulesText],
    ["Soleil-deux!x", rulesText],
    ["Soleil2026xyz", rulesText],
    ["Sol-2026!ab", rulesText],
    ['Sol"2026~ab|', null],
    // Four ASCII bytes, then two bytes per "é": 72 bytes pass, 73 do not.
    [`Aa1!${"é".repeat(34)}`, null],
    [`Aa1!${"é".repeat(34)}b`, "Le mot de passe est trop long : 72 octets au plus."],
  ])("%s", (password, objection) => {
    expect(checkPassword(password)).toBe(objection);
  });

  it("counts length in code points", () => {
    const length = passwordRules.find((rule) => rule.id === "length");
    expect(length?.met("😀".repeat(12))).toBe(true);
    expect(length?.met("😀".repeat(11))).toBe(false);
  });
});
