import { describe, expect, it } from "vitest";
import { backtestSupersedes } from "./backtestState";
import { contentJson, detailJson, trialJson } from "./profileFixtures";
import { readProfileDetail, readTrial, signedDecimal } from "./profileRecords";
import { snapshotPanes } from "./snapshotPanes";
import { decisionFrom } from "./trialState";

describe("the profile records", () => {
  it("reads a version and rejects an unknown rule kind", () => {
    const detail = readProfileDetail(detailJson());
    expect(detail.profile.content.guide.rules[0]?.kind).toBe("entry_long");
    const guide = contentJson().guide;
    const bad = detailJson({
      content: {
        ...contentJson(),
        guide: { ...guide, rules: [{ ...guide.rules[0], kind: "entry" }] },
      },
    });
    expect(() => readProfileDetail(bad)).toThrow(/genre de règle inconnu/);
  });

  it("keeps a trial's AI hidden until it is revealed, and refuses a leak", () => {
    const blind = readTrial(trialJson(false));
    expect(blind.situations.every((s) => s.revealed === null)).toBe(true);
    expect(readTrial(trialJson(true)).situations[0]?.revealed?.kind).toBe("move");
    expect(() => readTrial(trialJson(false, true))).toThrow(/dévoilée trop tôt/);
  });

  it("reads signed money texts", () => {
    expect(signedDecimal("-12.50")).toBe("-12.50");
    expect(() => signedDecimal("12,5")).toThrow();
  });
});

describe("the snapshot's panes", () => {
  it("puts overlays on the 340 px price pane and each indicator group on its own 110 px pane", () => {
    const line = (key: string, group: string, overlay: boolean) => ({
      key,
      label: key,
      group,
      overlay,
      values: [],
    });
    const panes = snapshotPanes({
      interval: "1h",
      candles: [],
      warming: [],
      gaps: 0,
      lines: [
        line("1h.ema50", "1h.ema50", true),
        line("1h.macd.macd", "1h.macd", false),
        line("1h.macd.signal", "1h.macd", false),
        line("1h.rsi14", "1h.rsi14", false),
      ],
    });
    expect(panes.heights).toEqual([340, 110, 110]);
    expect(panes.totalPx).toBe(560);
    expect(panes.paneOf(line("1h.rsi14", "1h.rsi14", false))).toBe(2);
  });
});

describe("the trader's answer", () => {
  const form = {
    entry: "long" as const,
    stop: "",
    target: "",
    exitLong: false,
    exitShort: false,
    rulesCited: [],
    justification: " x ",
  };
  it("asks for a stop on an entry and reads French decimals", () => {
    expect(decisionFrom(form)).toBe("Une entrée demande un stop.");
    expect(decisionFrom({ ...form, stop: "95 000" })).toBe("Un prix positif, ou rien.");
    expect(decisionFrom({ ...form, stop: "95000,5" })).toMatchObject({
      stopPrice: 95000.5,
      justification: "x",
    });
    expect(decisionFrom({ ...form, entry: "none" })).toMatchObject({
      entry: "none",
      stopPrice: null,
    });
  });
});

describe("a backtest read later", () => {
  it("never turns a finished backtest back to running", () => {
    const b = { backtestId: "pb_1", status: "done", obtained: 48 } as Parameters<
      typeof backtestSupersedes
    >[0];
    expect(backtestSupersedes({ ...b, status: "running", obtained: 40 }, b)).toBe(false);
    expect(
      backtestSupersedes({ ...b, status: "done" }, { ...b, status: "running", obtained: 40 }),
    ).toBe(true);
  });
});
