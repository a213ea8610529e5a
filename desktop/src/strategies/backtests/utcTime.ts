// Backtests are read in UTC, whatever the device's zone.

const two = (n: number) => String(n).padStart(2, "0");

/** "05/03/2027" in UTC. */
export function utcDay(instant: number): string {
  const date = new Date(instant);
  return `${two(date.getUTCDate())}/${two(date.getUTCMonth() + 1)}/${date.getUTCFullYear()}`;
}

/** "14:07", or "14:07:09" with seconds, in UTC. */
export function utcTime(instant: number, seconds = false): string {
  const date = new Date(instant);
  const base = `${two(date.getUTCHours())}:${two(date.getUTCMinutes())}`;
  return seconds ? `${base}:${two(date.getUTCSeconds())}` : base;
}

/** "05/03/2027 14:07" in UTC. */
export function utcDayTime(instant: number): string {
  return `${utcDay(instant)} ${utcTime(instant)}`;
}

const MONTHS = [
  "janv.",
  "févr.",
  "mars",
  "avr.",
  "mai",
  "juin",
  "juil.",
  "août",
  "sept.",
  "oct.",
  "nov.",
  "déc.",
];

/** The kinds of mark on a chart's time axis, in the chart library's numbering. */
export type AxisMark = "year" | "month" | "day" | "time" | "seconds";
const AXIS_MARKS: readonly AxisMark[] = ["year", "month", "day", "time", "seconds"];

/**
 * A time-axis label in French, in UTC: "2025", "avr. 2025" at a month's start, "8 avr." for a
 * day, "14:07" within a day. Every label says what it counts, so a bare "8" never stands among
 * months and years.
 */
export function axisLabel(seconds: number, mark: AxisMark | number): string {
  const kind = typeof mark === "number" ? (AXIS_MARKS[mark] ?? "day") : mark;
  const date = new Date(seconds * 1000);
  const month = MONTHS[date.getUTCMonth()] ?? "";
  switch (kind) {
    case "year":
      return String(date.getUTCFullYear());
    case "month":
      return `${month} ${date.getUTCFullYear()}`;
    case "day":
      return `${date.getUTCDate()} ${month}`;
    case "time":
      return utcTime(seconds * 1000);
    case "seconds":
      return utcTime(seconds * 1000, true);
  }
}
