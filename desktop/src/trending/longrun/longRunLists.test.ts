import { afterEach, describe, expect, it, vi } from "vitest";
import {
  afterReads,
  filterEveryone,
  markAsked,
  READ_BATCH_MAX,
  readBatch,
  readCell,
  settleMarks,
} from "./everyoneList";
import { readEveryoneSettings, readLongRunSettings } from "./listSettings";
import { longRunRow, queue, read, trader } from "./longRunFixtures";
import { defaultLongRunFilters, partitionLongRun, screenStarts, sortLongRun } from "./longRunList";
import type { LongRunList } from "./longRunRecords";

const ids = (rows: readonly { address: string }[]) => rows.map((r) => r.address);

describe("the long-run sort", () => {
  const rows = [
    longRunRow("aaaa1", { monthsPositive: 3, monthsCounted: 6 }),
    longRunRow("aaaa2", { monthsPositive: null, monthsCounted: 0 }),
    longRunRow("aaaa3", { monthsPositive: 6, monthsCounted: 12 }),
    longRunRow("aaaa4", { monthsPositive: 4, monthsCounted: 4 }),
    longRunRow("aaaa5", { monthsPositive: 1, monthsCounted: 2 }),
    longRunRow("aaaa6", { monthsPositive: 6, monthsCounted: 12 }),
  ];
  it("puts more counted months first among equal shares, nulls last, and keeps other ties", () => {
    expect(ids(sortLongRun(rows, { key: "regularity", direction: "desc" }))).toEqual([
      "aaaa4",
      "aaaa3",
      "aaaa6",
      "aaaa1",
      "aaaa5",
      "aaaa2",
    ]);
    expect(ids(sortLongRun(rows, { key: "regularity", direction: "asc" }))).toEqual([
      "aaaa3",
      "aaaa6",
      "aaaa1",
      "aaaa5",
      "aaaa4",
      "aaaa2",
    ]);
  });

  it("keeps failed reads apart and counts what the filters exclude", () => {
    const parts = partitionLongRun(
      [...rows, longRunRow("bbbb1", null), longRunRow("bbbb2", { historyDays: 90 })],
      defaultLongRunFilters("hyperliquid"),
      { key: "drawdown", direction: "asc" },
    );
    expect(parts.failed.map((r) => r.address)).toEqual(["bbbb1"]);
    expect(parts.read).toBe(7);
    expect(parts.excluded).toBe(1);
  });
});

describe("the screen's start", () => {
  const list = (change: Partial<LongRunList>): LongRunList => ({
    source: "hyperliquid",
    sourceLabel: "Hyperliquid",
    capture: null,
    universe: { size: 50, description: "" },
    screen: null,
    rows: [],
    disclaimer: "",
    ...change,
  });
  it("offers nothing for Hyperliquid without a capture", () => {
    expect(screenStarts(list({}))).toEqual([]);
  });
  it("names the platform's start, then resume and screen again", () => {
    expect(screenStarts(list({ source: "okx" }))).toEqual([
      { label: "Passer les traders d'OKX au crible", fresh: false },
    ]);
    const screen = {
      state: "done" as const,
      startedAt: 1,
      captureDay: null,
      total: 10,
      read: 4,
      failed: 0,
      current: null,
      etaMs: null,
      completedAt: 2,
      error: null,
    };
    expect(screenStarts(list({ source: "okx", screen })).map((s) => s.label)).toEqual([
      "Reprendre le crible",
      "Repasser au crible",
    ]);
    expect(screenStarts(list({ source: "okx", screen: { ...screen, state: "running" } }))).toEqual(
      [],
    );
  });
});

describe("the full list", () => {
  it("finds a mixed-case code by any case, and a trader by its private name", () => {
    const rows = [trader("AbCdEf12"), trader("zzzz9999", { name: "Nord" }), trader("yyyy8888")];
    const names = (id: string) => (id === "yyyy8888" ? "Mon 0xAB repère" : null);
    const f = {
      search: " abcD ",
      activeOnly: false,
      gainedOnly: false,
      minValue: null,
      read: "all" as const,
    };
    expect(filterEveryone(rows, new Map(), f, "okx", names).map((t) => t.id)).toEqual(["AbCdEf12"]);
    expect(
      filterEveryone(rows, new Map(), { ...f, search: "0XAB" }, "okx", names).map((t) => t.id),
    ).toEqual(["yyyy8888"]);
  });

  it("asks at most 2 000 of 2 500 unread traders and says how many there were", () => {
    const shown = Array.from({ length: 2600 }, (_, k) =>
      trader(`code${String(k).padStart(5, "0")}`),
    );
    const reads = new Map(shown.slice(0, 100).map((t) => [t.id, read(1)]));
    const batch = readBatch(shown, reads, new Map(), "okx");
    expect(batch?.ids).toHaveLength(READ_BATCH_MAX);
    expect(batch?.ids[0]).toBe("code00100");
    expect(batch?.label).toBe(
      "Lire dans la durée les 2\u202f000 affichés non lus (sur 2\u202f500)",
    );
    expect(batch?.help).toContain("environ 17 min");
    expect(readBatch(shown.slice(100, 101), new Map(), new Map(), "okx")?.label).toBe(
      "Lire dans la durée le 1 affiché non lu",
    );
  });

  it("reads the whole list again once its listing ends, and merges reads otherwise", () => {
    expect(afterReads(true, queue({ listing: false }))).toBe("reload");
    expect(afterReads(true, queue({ listing: true }))).toBe("merge");
    expect(afterReads(false, queue({ listing: false }))).toBe("merge");
  });
});

describe("the marks of asked reads", () => {
  afterEach(() => vi.useRealTimers());
  const service = 1_797_800_000_000;
  const hour = 3_600_000;

  it.each([
    ["ahead", hour],
    ["behind", -hour],
  ])("follow the service's clock when the device's is an hour %s", (_, skew) => {
    vi.useFakeTimers();
    vi.setSystemTime(service + skew);
    const reads = new Map([["kept0001", read(service - 60_000)]]);
    // The ask, answered with the service's instant.
    let marks = markAsked(
      new Map(),
      ["kept0001", "drop0001", "next0001"],
      queue({ pending: 3, askedAt: service }),
    );
    expect(readCell("kept0001", reads, marks, queue({ pending: 3 })).kind).toBe("queued");
    // A read older than the ask leaves the trader queued; a newer one clears it.
    vi.setSystemTime(service + skew + 5000);
    marks = settleMarks(marks, reads, queue({ pending: 2, current: "next0001" }));
    expect(marks.has("kept0001")).toBe(true);
    const newer = new Map([...reads, ["kept0001", read(service + 2000)]]);
    marks = settleMarks(marks, newer, queue({ pending: 1, current: "next0001" }));
    expect([...marks.keys()]).toEqual(["drop0001", "next0001"]);
    expect(
      readCell("next0001", newer, marks, queue({ pending: 1, current: "next0001" })).kind,
    ).toBe("reading");
    // The service dropped one id and has nothing pending: no mark stays.
    marks = settleMarks(
      marks,
      new Map([...newer, ["next0001", read(service + 3000)]]),
      queue({ pending: 0 }),
    );
    expect(marks.size).toBe(0);
    expect(readCell("drop0001", newer, marks, queue()).kind).toBe("ask");
  });
});

describe("the stored settings", () => {
  it("read the older long-run form as the stored source's settings and drop bad numbers", () => {
    const s = readLongRunSettings(
      JSON.stringify({
        source: "okx",
        sort: { key: "drawdown", direction: "asc" },
        filters: { maxDrawdownPct: -3, minLinearity: 0.5 },
      }),
    );
    expect(s.source).toBe("okx");
    expect(s.bySource.okx?.sort).toEqual({ key: "drawdown", direction: "asc" });
    expect(s.bySource.okx?.filters.maxDrawdownPct).toBeNull();
    expect(s.bySource.okx?.filters.minLinearity).toBe(0.5);
    expect(s.bySource.okx?.filters.minHistoryDays).toBe(180);
  });
  it("keep a full-list sort on a published figure and refuse unknown keys", () => {
    const s = readEveryoneSettings(
      JSON.stringify({
        bySource: { bitget: { sort: { key: "figure:roi" } }, okx: { sort: { key: "bogus" } } },
      }),
    );
    expect(s.bySource.bitget?.sort).toEqual({ key: "figure:roi", direction: "desc" });
    expect(s.bySource.okx?.sort.key).toBe("value");
    expect(s.bySource.bitget?.filters.activeOnly).toBe(false);
  });
});
