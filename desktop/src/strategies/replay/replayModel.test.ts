import { describe, expect, it } from "vitest";
import type { ReplayTrade } from "../backtests/replayRecords";
import { readReplayJournal } from "../backtests/replayRecords";
import { replayJson, replayTradeJson } from "../strategyFixtures";
import {
  buildReplayModel,
  openAt,
  priceDecimals,
  statsAt,
  targetAt,
  targetSteps,
  tradesIn,
} from "./replayModel";
import {
  clickChart,
  frame,
  initialTransport,
  inspect,
  play,
  seek,
  step,
  type Transport,
} from "./replayTransport";

const N = 20;
const column = (f: (i: number) => number) => Array.from({ length: N }, (_, i) => f(i));

/** Twenty candles; trade 1 spans 2–5, trade 2 spans 4–12 (it exits after trade 3), trade 3 spans 7–9. */
function model(overrides: Record<string, unknown> = {}) {
  return buildReplayModel(
    readReplayJournal(
      replayJson({
        candles: {
          t: column((i) => i * 3_600_000),
          o: column((i) => 100 + i),
          h: column((i) => 101 + i),
          l: column((i) => 99 + i),
          c: column((i) => 100.25 + i),
        },
        drawdownPct: column((i) => i / 10),
        trades: [
          replayTradeJson({ n: 1, entryIndex: 2, exitIndex: 5, r: 1, cumR: 1, net: 10, win: true }),
          replayTradeJson({
            n: 2,
            entryIndex: 4,
            exitIndex: 12,
            r: -1,
            cumR: 0,
            net: -10,
            win: false,
          }),
          replayTradeJson({ n: 3, entryIndex: 7, exitIndex: 9, r: 2, cumR: 2, net: 20, win: true }),
        ],
        ...overrides,
      }),
    ),
  );
}

describe("replay model", () => {
  it("sums R in exit order when the trades come in another order", () => {
    const m = model();
    expect(m.byExit.map((t) => t.n)).toEqual([1, 3, 2]);
    // The service's cumR (1, 0, 2) follows trade order; the exit order gives 1, 3, 2.
    expect(m.cumR).toEqual([0, 1, 3, 2]);
    expect(m.maxDrawdownR).toEqual([0, 0, 0, 1]);
    expect(m.losingRun).toEqual([0, 0, 0, 1]);
  });

  it("answers the candle questions by search", () => {
    const m = model();
    expect(openAt(m, 3)?.n).toBe(1);
    expect(openAt(m, 8)?.n).toBe(3);
    expect(openAt(m, 10)?.n).toBe(2);
    expect(openAt(m, 13)).toBeNull();
    expect(tradesIn(m, 6, 19, 8).map((t) => t.n)).toEqual([2, 3]);
    expect(m.priceDecimals).toBe(2);
    expect(priceDecimals([1e-9, 0.5])).toBe(1);
  });

  it("switches to the final report at the last candle", () => {
    const m = model();
    const live = statsAt(m, 10);
    expect(live).toMatchObject({ closed: 2, wins: 2, totalR: 3, complete: false });
    expect(live.capitalDrawdownPct).toBe(1);
    const end = statsAt(m, N - 1);
    expect(end.complete).toBe(true);
    expect(end.totalR).toBe(m.overall.totalR);
    expect(end.capitalDrawdownPct).toBe(m.overall.maxDrawdownPct);
  });

  it("reads a following target before the candle, else the target at entry", () => {
    const trade = readReplayJournal(
      replayJson({
        trades: [replayTradeJson({ target: 5, targetAtEntry: 4, targetPath: [[1, 4.5]] })],
      }),
    ).trades[0];
    if (!trade) throw new Error("no trade");
    expect(targetAt(trade, 1)).toBe(4);
    expect(targetAt(trade, 2)).toBe(4.5);
    expect(targetAt({ ...trade, targetPath: [] }, 2)).toBe(4);
  });

  it("draws the following target as steps that agree with its level on every candle", () => {
    const path: [number, number][] = [
      [2, 4.5],
      [3, 4.5],
      [5, 4.8],
      [8, 5.2],
    ];
    const trade = {
      ...(readReplayJournal(replayJson()).trades[0] as ReplayTrade),
      entryIndex: 1,
      exitIndex: 8,
      targetAtEntry: 4,
      targetPath: path,
    };
    for (const cursor of [1, 3, 6, 8, 12]) {
      const steps = targetSteps(trade, cursor);
      for (let j = trade.entryIndex; j <= Math.min(cursor, trade.exitIndex); j++) {
        const step = steps.filter((s) => s.from <= j).at(-1);
        expect(step?.value, `candle ${j} with the cursor at ${cursor}`).toBe(targetAt(trade, j));
      }
      // A level that does not move is not a new step.
      expect(new Set(steps.map((s) => s.value)).size).toBe(steps.length);
    }
    expect(targetSteps({ ...trade, targetAtEntry: null, targetPath: null }, 5)).toEqual([]);
  });
});

describe("transport", () => {
  const m = model();
  const paused = (over: Partial<Transport> = {}): Transport => ({
    ...initialTransport(m, null),
    started: true,
    ...over,
  });

  it("plays from 0 when the cursor is on the last candle", () => {
    const s = play(paused({ cursor: N - 1 }), m);
    expect(s).toMatchObject({ cursor: 0, playing: true });
  });

  it("ignores → while playing, and paused moves one candle and closes a later trade", () => {
    const playing = { ...paused({ cursor: 4 }), playing: true };
    expect(step(playing, m, 1)).toBe(playing);
    const opened = inspect(paused({ cursor: 15 }), m, 3); // trade 3 exits at 9
    expect(opened).toMatchObject({ cursor: 15, selected: 3 });
    const back = seek(opened, m, 8);
    expect(back.selected).toBeNull();
    const selectedLater = { ...paused({ cursor: 9 }), selected: 3 };
    expect(step(selectedLater, m, 1)).toMatchObject({ cursor: 10, selected: 3 });
  });

  it("ignores a chart click during play and opens the nearest closed trade when paused", () => {
    const playing = { ...paused({ cursor: 15 }), playing: true };
    expect(clickChart(playing, m, 8)).toBe(playing);
    expect(clickChart(paused({ cursor: 15 }), m, 8).selected).toBe(3);
    // Trade 2 is not closed yet at cursor 10: only trade 3 is a candidate.
    expect(clickChart(paused({ cursor: 10 }), m, 10).selected).toBe(3);
    expect(clickChart(paused({ cursor: 10 }), m, 11).selected).toBeNull(); // after the cursor
    expect(clickChart(paused({ cursor: 10 }), m, 16).selected).toBeNull();
  });

  it("advances by whole candles, keeps the fraction and pauses at the end", () => {
    let s = play(paused({ speed: 10 }), m);
    s = frame(s, m, 0.05);
    expect(s).toMatchObject({ cursor: 0, carry: 0.5 });
    s = frame(s, m, 0.05);
    expect(s.cursor).toBe(1);
    s = frame(s, m, 5); // capped at 0.1 s
    expect(s.cursor).toBe(2);
    s = frame({ ...s, speed: 1000 }, m, 0.1);
    expect(s).toMatchObject({ cursor: N - 1, playing: false });
  });

  it("opens on a trade at its exit, selected", () => {
    expect(initialTransport(m, 2)).toMatchObject({ cursor: 12, selected: 2, started: true });
  });
});
