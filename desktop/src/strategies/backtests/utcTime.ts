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
