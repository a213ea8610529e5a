import { describe, expect, it } from "vitest";
import { longRunRow, read, trader } from "./longRunFixtures";
import { everyoneCell, longRunCell } from "./phoneCells";

describe("the phone cells", () => {
  it("lead with the sort's figure and take the context facts in order, skipping it", () => {
    const cell = longRunCell(longRunRow("aaaa1", { recentPnlUsd: 1500 }), "hyperliquid", {
      key: "recent",
      direction: "desc",
    });
    expect(cell.main?.label).toBe("90 derniers jours");
    expect(cell.facts.map((f) => f.label)).toEqual(["Drawdown max", "Mois positifs", "Ancienneté"]);
    expect(cell.note).toBeNull();
  });

  it("say why a row has no figures, and when a read is an older one", () => {
    expect(
      longRunCell(longRunRow("aaaa2", null), "okx", { key: "regularity", direction: "desc" }).note,
    ).toBe("Lecture impossible : illisible");
    const older = { ...longRunRow("aaaa3"), previous: true, readAt: Date.UTC(2026, 10, 2, 12) };
    expect(longRunCell(older, "okx", { key: "pnl", direction: "desc" })).toMatchObject({
      main: { label: "PnL sur la période" },
      note: "chiffres du 02/11/2026",
    });
  });

  it("carry the full list's read state", () => {
    const label = (k: string) => k;
    const format = (_: string, v: number) => String(v);
    const sort = { key: "months" as const, direction: "desc" as const };
    expect(
      everyoneCell(trader("bbbb1"), undefined, sort, "Copié par", label, format),
    ).toMatchObject({
      main: { value: "—" },
      note: "Pas encore lu dans la durée.",
    });
    expect(everyoneCell(trader("bbbb1"), read(1), sort, "Copié par", label, format)).toMatchObject({
      main: { label: "Mois positifs (lus)", value: "3 / 6" },
      note: null,
    });
  });
});
