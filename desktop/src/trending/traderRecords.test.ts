import { describe, expect, it } from "vitest";
import { ApiError } from "../foundation/apiError";
import { chartPoints } from "./PnlChart";
import { splitDetail } from "./TraderSheet";
import { checkedAddress, checkedTraderId } from "./traderCalls";
import {
  abbreviatedAddress,
  drawdown,
  holdingTime,
  leverage,
  remainingMs,
  riskPerTrade,
  traderTitle,
} from "./traderFormats";
import { nameKey } from "./traderNames";
import { readAnalyzeAnswer, readRowAnalysis } from "./traderRecords";

const job = {
  state: "running",
  period: 30,
  queued: [7],
  total: 10,
  done: 2,
  failed: 0,
  current: null,
  startedAt: 1,
  etaMs: 90000,
};

describe("trader records", () => {
  it("read the analyse answer wrapped or bare alike", () => {
    expect(readAnalyzeAnswer({ job })).toEqual(readAnalyzeAnswer(job));
  });

  it("refuse an ok analysis without indicators, accept a failed one", () => {
    const base = { error: null, analyzedAt: 1, indicators: null, alerts: [] };
    expect(() => readRowAnalysis({ ...base, status: "ok" })).toThrow("indicateurs manquants");
    expect(readRowAnalysis({ ...base, status: "failed" }).indicators).toBeNull();
  });

  it("check addresses and ids before any request", () => {
    expect(checkedAddress(`0x${"AB".repeat(20)}`)).toBe(`0x${"ab".repeat(20)}`);
    expect(() => checkedAddress(`0x${"a".repeat(39)}`)).toThrow(
      new ApiError("Adresse de wallet invalide.", null),
    );
    expect(() => checkedTraderId("abc")).toThrow("Identifiant de trader invalide.");
    expect(() => checkedTraderId("ab-cd")).toThrow("Identifiant de trader invalide.");
    expect(nameKey("hyperliquid", `0x${"A".repeat(40)}`)).toBe(
      nameKey("hyperliquid", `0x${"a".repeat(40)}`),
    );
    expect(nameKey("okx", "AbCd")).not.toBe(nameKey("okx", "abcd"));
  });
});

describe("trader formats", () => {
  it.each([
    [() => abbreviatedAddress(`0xab${"5".repeat(34)}0123`), "0xAB…0123"],
    [() => drawdown(-0.073), "−7,3\u00a0%"],
    [() => drawdown(0.24), "−24\u00a0%"],
    [() => drawdown(0), "0,0\u00a0%"],
    [() => leverage(3.5), "×3,5"],
    [() => leverage(12.3), "×12"],
    [() => riskPerTrade(0.0042), "0,42\u00a0%"],
    [() => holdingTime(3_600_000 + 59.6 * 60_000), "2\u00a0h"],
    [() => holdingTime(20_000, true), "20\u00a0s"],
    [() => traderTitle(`0x${"a".repeat(40)}`, "Pub", "Mien").second, "0xAA…AAAA · Pub"],
  ])("%#", (make, expected) => {
    expect(make()).toBe(expected);
  });

  it("reads a remaining time either as a duration or an instant", () => {
    expect(remainingMs(90000, 5)).toBe(90000);
    expect(remainingMs(2_000_000_060_000, 2_000_000_000_000)).toBe(60000);
    expect(remainingMs(0, 1)).toBeNull();
  });

  it("keeps the last point of a second and splits an alert's rule", () => {
    expect(
      chartPoints([
        [2500, 2],
        [1000, 0],
        [2100, 1],
      ]),
    ).toEqual([
      { time: 1, value: 0 },
      { time: 2, value: 2 },
    ]);
    expect(splitDetail("Levier ×22 (règle : levier de 20 ou plus).")).toEqual([
      "Levier ×22.",
      "Règle : levier de 20 ou plus.",
    ]);
  });
});
