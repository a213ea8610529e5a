import { describe, expect, it } from "vitest";
import {
  addExcluded,
  checkForm,
  DEFAULT_FORM,
  MAX_EXCLUDED,
  readNumberText,
  readStoredForm,
} from "./ghostForm";

describe("the ghost form", () => {
  it.each([
    ["1 000,5", 1000.5],
    ["1\u00a0000,5", 1000.5],
    ["1\u202f000,5", 1000.5],
    ["1000.5", 1000.5],
    ["12", 12],
    ["1,2,3", null],
    ["-5", null],
    ["abc", null],
    ["", null],
  ])("reads %j as %j", (typed, read) => {
    expect(readNumberText(typed)).toBe(read);
  });

  it("sends a capital typed with grouping spaces and a decimal comma as the same number", () => {
    expect(checkForm({ ...DEFAULT_FORM, capital: "1 000,5" }).settings?.capital).toBe(1000.5);
  });

  it("words a capital above ten million with its bounds in the French grouping", () => {
    const checked = checkForm({ ...DEFAULT_FORM, capital: "20000000" });
    expect(checked.problems.capital).toBe("Le capital va de 100 à 10\u202f000\u202f000.");
    expect(checked.settings).toBeNull();
  });

  it("does not check hidden fields: a fixed amount in proportional sizing, a stop switched off", () => {
    const checked = checkForm({
      ...DEFAULT_FORM,
      fixedNotional: "5",
      stopOn: false,
      stopLossPct: "abc",
    });
    expect(checked.problems).toEqual({});
    expect(checked.settings?.fixedNotional).toBe(100);
    expect(checked.settings?.stopLossPct).toBeNull();
    const fixed = checkForm({ ...DEFAULT_FORM, sizing: "fixed", fixedNotional: "5" });
    expect(fixed.problems.fixedNotional).toBe(
      "Le montant par trade va de 10 à 1\u202f000\u202f000.",
    );
  });

  it("opens the advanced settings by itself for a problem inside them only", () => {
    expect(checkForm({ ...DEFAULT_FORM, delayS: "x" }).advancedProblem).toBe(true);
    expect(checkForm({ ...DEFAULT_FORM, capital: "x" }).advancedProblem).toBe(false);
    expect(
      checkForm({ ...DEFAULT_FORM, stopOn: true, stopLossPct: "0" }).problems.stopLossPct,
    ).toBe("Le seuil d'arrêt va de 1 à 99.");
  });

  it("refuses the 51st excluded coin, an empty one and a duplicate", () => {
    let values = DEFAULT_FORM;
    for (let i = 0; i < MAX_EXCLUDED; i++) values = addExcluded(values, `C${i}`);
    expect(values.excludedCoins).toHaveLength(50);
    expect(addExcluded(values, "BTC").excludedCoins).toHaveLength(50);
    expect(addExcluded(DEFAULT_FORM, "  ").excludedCoins).toEqual([]);
    expect(addExcluded(addExcluded(DEFAULT_FORM, " BTC "), "BTC").excludedCoins).toEqual(["BTC"]);
  });

  it("reads a stored form field by field, defaults for what does not fit", () => {
    const read = readStoredForm(
      JSON.stringify({
        periodDays: 45,
        capital: "2000",
        sizing: "weird",
        excludedCoins: ["BTC", 3],
        stopOn: "yes",
      }),
    );
    expect(read).toEqual({ ...DEFAULT_FORM, capital: "2000", excludedCoins: ["BTC"] });
    expect(readStoredForm("{not json")).toEqual(DEFAULT_FORM);
  });
});
