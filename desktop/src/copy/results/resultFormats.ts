import { NBSP } from "../../kit/formats/frenchText";
import {
  type FigureTone,
  figureTone,
  percentage,
  signed,
  signedPercentage,
} from "../../kit/formats/numberFormats";

// The formats of a ghost result: every figure comes from the engine, worded here.

/** A return: the signed percentage, "—" when unknown. */
export function returnText(fraction: number | null, decimals?: number): string {
  return fraction === null ? "—" : signedPercentage(fraction, decimals);
}

/** The tone of a return, by its sign rounded to three decimals. */
export function returnTone(fraction: number | null, decimals = 3): FigureTone | null {
  return figureTone(fraction, decimals);
}

/** "−1,5 point", "−2,0 points". */
export function gapText(points: number | null): string {
  if (points === null) return "—";
  const rounded = Math.round(Math.abs(points) * 10) / 10;
  return `${signed(points, 1)}${NBSP}${rounded >= 2 ? "points" : "point"}`;
}

/** A monthly cost: two decimals under 1 %, one above. */
export function monthlyText(fraction: number | null): string {
  if (fraction === null) return "—";
  return percentage(fraction, Math.abs(fraction) < 0.01 ? 2 : 1);
}

/** A fee rate: "0 %" or at most three significant digits. */
export function feeRateText(fraction: number): string {
  if (fraction === 0) return `0${NBSP}%`;
  const shown = new Intl.NumberFormat("fr-FR", { maximumSignificantDigits: 3 }).format(
    fraction * 100,
  );
  return `${shown}${NBSP}%`;
}

const two = (n: number) => String(n).padStart(2, "0");

/** A trade's time in UTC: day/month/two-digit year hours:minutes. */
export function tradeTime(ms: number): string {
  const d = new Date(ms);
  return `${two(d.getUTCDate())}/${two(d.getUTCMonth() + 1)}/${two(d.getUTCFullYear() % 100)} ${two(d.getUTCHours())}:${two(d.getUTCMinutes())}`;
}

/** An event's time in UTC: day/month/year hours:minutes UTC. */
export function eventTime(ms: number): string {
  const d = new Date(ms);
  return `${two(d.getUTCDate())}/${two(d.getUTCMonth() + 1)}/${d.getUTCFullYear()} ${two(d.getUTCHours())}:${two(d.getUTCMinutes())} UTC`;
}

/** A date in UTC: day/month/year. */
export function utcDate(ms: number): string {
  const d = new Date(ms);
  return `${two(d.getUTCDate())}/${two(d.getUTCMonth() + 1)}/${d.getUTCFullYear()}`;
}
