import { describe, expect, it } from "vitest";
import { readReplayJournal } from "../backtests/replayRecords";
import { replayJson, replayTradeJson } from "../strategyFixtures";
import { drawdownSpans } from "./drawdownBands";
import { buildReplayModel } from "./replayModel";

const N = 10;
const series = Array.from({ length: N }, (_, i) => i + 1);
// Cumulative R 1, 0.5, 0, 2: under water after the second and third exits.
const results = [
  [1, 2, 1],
  [3, 4, -0.5],
  [5, 6, -0.5],
  [7, 8, 2],
] as const;
let cum = 0;
const model = buildReplayModel(
  readReplayJournal(
    replayJson({
      candles: { t: series, o: series, h: series, l: series, c: series },
      drawdownPct: series.map(() => 0),
      trades: results.map(([entryIndex, exitIndex, r], k) => {
        cum += r;
        return replayTradeJson({
          n: k + 1,
          entryIndex,
          exitIndex,
          r,
          cumR: cum,
          win: r > 0,
          net: r * 10,
          openedAt: entryIndex + 1,
          closedAt: exitIndex + 1,
        });
      }),
    }),
  ),
);

describe("the R pane's drawdown bands", () => {
  it.each([
    [
      0,
      9,
      [
        { from: 4, to: 6, peak: 1, cum: 0.5 },
        { from: 6, to: 8, peak: 1, cum: 0 },
      ],
    ],
    // The cursor before the next exit: the band runs to the cursor.
    [
      0,
      7,
      [
        { from: 4, to: 6, peak: 1, cum: 0.5 },
        { from: 6, to: 7, peak: 1, cum: 0 },
      ],
    ],
    // A window starting inside a band: it starts at the window, at the level set before it.
    [
      5,
      9,
      [
        { from: 5, to: 6, peak: 1, cum: 0.5 },
        { from: 6, to: 8, peak: 1, cum: 0 },
      ],
    ],
    [0, 3, []],
  ])("window from %i, cursor at %i", (start, cursor, spans) => {
    expect(drawdownSpans(model, start, cursor)).toEqual(spans);
  });
});
