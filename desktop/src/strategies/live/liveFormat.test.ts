import { describe, expect, it } from "vitest";
import { countdown, eventLine, latency, localStamps, nextClose, toneParts } from "./liveFormat";
import { readEvent } from "./liveRecords";

const event = (extra: Record<string, unknown>) =>
  readEvent({ seq: 1, atMs: Date.UTC(2026, 11, 21, 10), kind: "close", ...extra });

describe("live formats", () => {
  it("finds the next close of each interval", () => {
    const now = Date.UTC(2026, 11, 21, 10, 7, 30);
    expect(nextClose(now, "5m")).toBe(Date.UTC(2026, 11, 21, 10, 10));
    expect(nextClose(now, "1h")).toBe(Date.UTC(2026, 11, 21, 11));
    expect(nextClose(now, "3m")).toBeNull();
  });

  it.each([
    [0.3, "0"],
    [12.4, "12\u00a0ms"],
    [1234, "1,23\u00a0s"],
    [12_345, "12\u00a0s"],
  ])("writes a latency of %j ms as %j", (ms, text) => {
    expect(latency(ms)).toBe(text);
  });

  it("counts down in hours, minutes or seconds", () => {
    expect(countdown(3_723_000)).toBe("dans 1\u00a0h\u00a002\u00a0min");
    expect(countdown(65_000)).toBe("dans 1\u00a0min\u00a005\u00a0s");
    expect(countdown(9_000)).toBe("dans 9\u00a0s");
  });

  it("shows a time the service wrote in UTC in local time, and leaves impossible dates", () => {
    const at = Date.UTC(2026, 11, 21, 10);
    const local = new Date(Date.UTC(2026, 11, 20, 23, 5));
    const two = (n: number) => String(n).padStart(2, "0");
    const shown = `${two(local.getDate())}/${two(local.getMonth() + 1)} ${two(local.getHours())}:${two(local.getMinutes())}`;
    expect(localStamps("Repris le 20/12 23:05 (UTC).", at)).toBe(`Repris le ${shown}.`);
    expect(localStamps("Repris le 20/12 23:05.", at)).toBe(`Repris le ${shown}.`);
    expect(localStamps("Le 31/02 10:00 n'existe pas.", at)).toBe("Le 31/02 10:00 n'existe pas.");
  });

  it("writes each event kind", () => {
    expect(eventLine(event({ action: "entry", entryId: "E1", price: "70925.8" }))).toBe(
      "Entrée E1 à 70\u202f925,8",
    );
    expect(
      eventLine(
        event({
          action: "entry",
          entryId: "T1",
          price: "101",
          trigger: { direction: "above", level: 100 },
          orders: [
            {
              kind: "entry",
              status: "refused",
              message: "Refusé par les garde-fous",
              refusals: [],
            },
          ],
        }),
      ),
    ).toBe("Entrée T1 : prix au-dessus de 100, à 101 (refusé : Refusé par les garde-fous)");
    const trade = {
      entryId: "E1",
      side: "long",
      openedAt: 1,
      entryPrice: 1,
      size: 1,
      stop: 0.5,
      closedAt: 2,
      exitPrice: 2,
      exitReason: "exit_rule",
      net: 1,
      fees: 0,
      r: 1.5,
    };
    expect(eventLine(event({ action: "exit", entryId: "E1", reason: "exit_rule", trade }))).toBe(
      "Sortie E1 : règle de sortie, +1,50\u00a0R",
    );
    expect(eventLine(event({ action: "skip", entryId: "E1" }))).toBe("Signal E1 non pris : —");
    expect(eventLine(event({ action: "levels" }))).toBe("Objectif suivi déplacé");
    expect(
      eventLine(event({ kind: "closed_outside", trade: { ...trade, exitReason: "liquidation" } })),
    ).toBe("Position fermée sur le compte : liquidation à 2, +1,50\u00a0R");
    expect(eventLine(event({ kind: "note" }))).toBe("—");
  });

  it("colours signed amounts only", () => {
    expect(toneParts("Sortie E1 : stop, \u22120,80\u00a0R")).toEqual([
      { text: "Sortie E1 : stop, ", tone: null },
      { text: "\u22120,80\u00a0R", tone: "down" },
    ]);
  });
});
