import { describe, expect, it } from "vitest";
import { issuePlace } from "./issuePlace";

describe("issuePlace", () => {
  it.each([
    ["", "les règles"],
    ["timeframe", "unité de temps"],
    ["sizing.riskPct", "taille des positions › risque par trade"],
    ["entries", "entrées"],
    ["entries[0].when[1].left.period", "entrée 1 › condition 2 › terme de gauche › période"],
    ["entries[2].exitWhen[0].right", "entrée 3 › condition de sortie 1 › terme de droite"],
    ["entries[0].stop.kind", "entrée 1 › stop › nature"],
    ["entries[0].extra", "entrée 1 › « extra »"],
  ])("names %s", (path, expected) => {
    expect(issuePlace(path)).toBe(expected);
  });

  it("leaves no engine key of the rule format in English", () => {
    const keys = [
      "market",
      "name",

      "maxLeverage",
      "trigger",
      "target",
      "maxCandles",
    ];
    for (const key of keys) expect(issuePlace(key)).not.toContain(key);
  });
});
