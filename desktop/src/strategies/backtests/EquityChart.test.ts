import type { UTCTimestamp } from "lightweight-charts";
import { describe, expect, it } from "vitest";
import { calendarSlots, equityPoints } from "./EquityChart";

const DAY = 86400;
const point = (time: number, value: number) => ({ time: time as UTCTimestamp, value });

describe("the equity chart's data", () => {
  it("keeps one point per second, the later value winning", () => {
    expect(
      equityPoints([
        [1000, 10],
        [1500, 11],
        [2000, 12],
      ]),
    ).toEqual([point(1, 11), point(2, 12)]);
  });

  it("slots every midnight between the trades, so the axis follows the calendar", () => {
    const start = 10 * DAY + 3600;
    const slots = calendarSlots([point(start, 100), point(13 * DAY, 90), point(13 * DAY + 60, 95)]);
    expect(slots.map((slot) => slot.time)).toEqual([
      start,
      11 * DAY,
      12 * DAY,
      13 * DAY,
      13 * DAY + 60,
    ]);
    expect(slots.filter((slot) => "value" in slot)).toHaveLength(3);
    // Strictly increasing, as the chart requires.
    const times = slots.map((slot) => slot.time);
    expect(times.every((time, index) => index === 0 || time > (times[index - 1] ?? 0))).toBe(true);
  });

  it("gives two years of trades a width in days, whatever their count", () => {
    const slots = calendarSlots([point(0, 1), point(730 * DAY, 2)]);
    expect(slots).toHaveLength(731);
  });
});
