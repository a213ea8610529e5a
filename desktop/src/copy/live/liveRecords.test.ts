import { describe, expect, it } from "vitest";
import { exportFileName } from "./liveCalls";
import { DEFAULT_FORM, signedPercent, validateForm } from "./liveForm";
import { mergeEvents, readCopy, readEvent } from "./liveRecords";

// A copy that lost money, short on one market: every signed figure as the engine sends it.
const losingCopy = {
  id: "a1b2c3d4e5f6",
  address: "0x00000000000000000000000000000000000000aa",
  status: "running",
  createdMs: 1,
  startedMs: 1,
  stoppedMs: null,
  stop: null,
  pausedMs: null,
  connectorLabel: "Simulateur ZivaV (local)",
  positions: [
    { market: "ETH", trader: { size: -12.5 }, copy: { size: "-0.25000000" }, excluded: false },
  ],
  figures: {
    capital: "1000.00",
    equity: "912.40",
    realizedPnl: "-87.60",
    unrealizedPnl: "-3.10",
    fees: "0.00",
    returnPct: -8.76,
    trader: { returnPct: -4.1 },
    gapPoints: -4.66,
  },
  events: [
    {
      seq: 3,
      kind: "trader",
      atMs: 5,
      market: "ETH",
      trader: {
        side: "sell",
        size: "12.5",
        price: "3100.5",
        positionBefore: 0,
        positionAfter: -12.5,
      },
      position: { before: "0", after: "-0.25" },
      orders: [
        { action: "open", status: "confirmed", quantity: "0.25", price: "3101.0", message: "" },
      ],
    },
  ],
  notes: [],
};

describe("live copy records", () => {
  it("reads a losing copy with its short positions", () => {
    const copy = readCopy(losingCopy);
    expect(copy.figures.realizedPnl).toBe("-87.60");
    expect(copy.figures.unrealizedPnl).toBe("-3.10");
    expect(copy.positions[0]?.copySize).toBe("-0.25000000");
    expect(copy.figures.referencePct).toBe(-4.1);
    expect(signedPercent(copy.figures.returnPct)).toBe("−8,76 %");
  });

  it("still refuses what is not a decimal", () => {
    expect(() =>
      readCopy({ ...losingCopy, figures: { ...losingCopy.figures, equity: "-" } }),
    ).toThrow("nombre décimal attendu");
    expect(() =>
      readCopy({ ...losingCopy, figures: { ...losingCopy.figures, fees: "1e3" } }),
    ).toThrow();
  });

  it("keeps each event once across pages, newest first", () => {
    const e = (seq: number) => readEvent({ seq, kind: "note", atMs: seq, note: `n${seq}` });
    const first = [e(105), e(104), e(103)];
    // A page asked before the oldest shown, then one that overlaps it after new events arrived.
    const merged = mergeEvents(mergeEvents(first, [e(102), e(101)]), [e(103), e(102), e(100)]);
    expect(merged.map((x) => x.seq)).toEqual([105, 104, 103, 102, 101, 100]);
  });

  it("returns near zero without a sign", () => {
    expect(signedPercent(0.004)).toBe("0,00 %");
    expect(signedPercent(-0.004)).toBe("0,00 %");
    expect(signedPercent(1.5)).toBe("+1,50 %");
  });
});

describe("live copy form", () => {
  it("checks only the fields in use and sends null for limits switched off", () => {
    const ok = validateForm({ ...DEFAULT_FORM, capital: " 1 000,5" });
    expect(ok.settings?.capital).toBe("1000.5");
    expect(ok.settings?.maxLeverage).toBeNull();
    expect(ok.settings?.returnAfterMinutes).toBe(60);
    expect(validateForm({ ...DEFAULT_FORM, maxLeverage: "x" }).settings).not.toBeNull();
    const cases: [Partial<typeof DEFAULT_FORM>, string, string][] = [
      [{ capital: "abc" }, "capital", "Le capital doit être un nombre."],
      [{ capital: "0" }, "capital", "Le capital va de 1 à 1\u202f000\u202f000."],
      [
        { leverageOn: true, maxLeverage: "2.5" },
        "maxLeverage",
        "Le levier maximal est un nombre entier.",
      ],
      [
        { stop: "percent", stopLossPct: "95" },
        "stopLossPct",
        "Le stop de protection va de 0,1 à 90.",
      ],
      [
        { returnAfterMinutes: "1,5" },
        "returnAfterMinutes",
        "La pause, en minutes, est un nombre entier.",
      ],
    ];
    for (const [change, key, text] of cases) {
      const r = validateForm({ ...DEFAULT_FORM, ...change });
      expect(r.settings).toBeNull();
      expect(r.errors[key as keyof typeof r.errors]).toBe(text);
    }
  });
});

describe("export file name", () => {
  it.each([
    ['attachment; filename="copie-journal-a1b2.csv"', "copie-journal-a1b2.csv"],
    ['attachment; filename="../../etc/passwd"', "passwd.csv"],
    ['attachment; filename="rapport.exe"', "rapport.csv"],
    ['attachment; filename="..csv"', "copie-journal.csv"],
    ['attachment; filename="a\u0007b<>.csv"', "ab.csv"],
    [null, "copie-journal.csv"],
  ])("%s gives %s", (header, name) => {
    expect(exportFileName(header, "journal")).toBe(name);
  });
});
