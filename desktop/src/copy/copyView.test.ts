import { describe, expect, it } from "vitest";
import {
  bringFirst,
  DEFAULT_VIEW,
  isShown,
  keptSelection,
  mergeRecents,
  readViewRecord,
  supersedes,
  untenablePeriods,
} from "./copyView";
import { summaryJson, WALLET } from "./ghostFixtures";
import { readSummary } from "./ghostRecords";

const NOW = 1_797_800_000_000;
const OTHER = "0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

describe("the copy view", () => {
  it("marks the periods of a failed run launched less than a day ago, by its launch instant", () => {
    const failed = (ageMs: number) =>
      readSummary(
        summaryJson({
          state: "failed",
          createdAt: NOW - ageMs,
          error: "Aucune exécution.",
          impossible: [{ days: 365, why: "Aucune exécution de ce wallet sur 1 an." }],
        }),
      );
    expect(untenablePeriods([failed(3_600_000)], NOW).get(365)).toBe(
      "Aucune exécution de ce wallet sur 1 an.",
    );
    expect(untenablePeriods([failed(86_400_000)], NOW).size).toBe(0);
    // Only the newest run counts.
    expect(untenablePeriods([readSummary(summaryJson()), failed(1000)], NOW).size).toBe(0);
  });

  it("keeps the open run selected after a reload, else selects the first", () => {
    const runs = [
      readSummary(summaryJson({ id: "aaaaaaaaaaaa" })),
      readSummary(summaryJson({ id: "bbbbbbbbbbbb" })),
    ];
    expect(keptSelection(runs, "bbbbbbbbbbbb")).toBe("bbbbbbbbbbbb");
    expect(keptSelection(runs, "cccccccccccc")).toBe("aaaaaaaaaaaa");
    expect(keptSelection([], "cccccccccccc")).toBeNull();
  });

  it("brings a hidden wallet back when a new ghost is launched for it", () => {
    const record = { ...DEFAULT_VIEW, recent: [OTHER, WALLET], hidden: { [WALLET]: NOW } };
    const before = mergeRecents(
      [{ address: WALLET, at: NOW - 10, what: "fantôme · 3 mois" }],
      record.recent,
    );
    expect(before.filter((w) => isShown(w, record.hidden)).map((w) => w.address)).toEqual([OTHER]);
    const after = mergeRecents(
      [{ address: WALLET, at: NOW + 10, what: "fantôme · 3 mois" }],
      record.recent,
    );
    expect(after.filter((w) => isShown(w, record.hidden)).map((w) => w.address)).toEqual([
      WALLET,
      OTHER,
    ]);
    const launched = bringFirst(record, WALLET);
    expect(launched.recent[0]).toBe(WALLET);
    expect(launched.hidden).toEqual({});
  });

  it("drops invalid entries of a stored record", () => {
    const read = readViewRecord(
      JSON.stringify({
        section: "live",
        address: "0x12",
        recent: [WALLET.toUpperCase().replace("0X", "0x"), "nope", WALLET],
        hidden: { nope: 1, [OTHER]: "x" },
      }),
    );
    expect(read).toEqual({ section: "live", address: "", recent: [WALLET], hidden: {} });
  });
});

describe("newer state wins", () => {
  const at = (state: "queued" | "running" | "done" | "failed", phaseIndex = -1) => ({
    state,
    phaseIndex,
  });
  it.each([
    [at("running", 1), at("done"), false],
    [at("queued"), at("running", 0), false],
    [at("running", 0), at("running", 2), false],
    [at("running", 2), at("running", 1), true],
    [at("done"), at("running", 3), true],
    [at("failed"), at("done"), true],
  ])("a run read as %o replaces one at %o: %s", (next, current, replaces) => {
    expect(supersedes(next, current)).toBe(replaces);
  });
});
