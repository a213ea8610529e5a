import Big from "big.js";
import { formatDecimal } from "../kit/formats/decimalText";

const SPACES = /[\s\u00a0\u202f]/gu;

export type Amount = { value: string } | { error: string | null };

/**
 * An amount typed by the user: spaces removed, the first comma made a point, digits with an
 * optional fraction, leading zeros dropped. `error` null means "not a number" (the caller says what
 * it expects); otherwise the rule's own message.
 */
export function readAmount(input: string, positive = true): Amount {
  const compact = input.replace(SPACES, "").replace(",", ".");
  if (!/^\d+(\.\d+)?$/.test(compact)) return { error: null };
  if (compact.length > 40) return { error: "Nombre trop long : 40 caractères au plus." };
  const [whole = "", fraction] = compact.split(".");
  const integer = whole.replace(/^0+(?=\d)/, "");
  if (integer.length > 18)
    return { error: "Nombre trop grand : 18 chiffres au plus avant la virgule." };
  if (fraction !== undefined && fraction.length > 18)
    return { error: "Trop de décimales : 18 au plus." };
  const value = fraction === undefined ? integer : `${integer}.${fraction}`;
  if (positive && new Big(value).lte(0)) return { error: null };
  return { value };
}

/** 1 to 6 digits once spaces are removed; null otherwise. */
export function readInteger(input: string): number | null {
  const compact = input.replace(SPACES, "");
  return /^\d{1,6}$/.test(compact) ? Number(compact) : null;
}

/** A decimal text for display: grouped, decimal comma, "−" for negatives; "—" when absent. */
export function showDecimal(value: string | null | undefined, signed = false): string {
  if (value === null || value === undefined) return "—";
  return formatDecimal(value, { plus: signed }) ?? "—";
}

export function tone(value: string): "up" | "down" | "neutral" {
  const n = new Big(value);
  return n.gt(0) ? "up" : n.lt(0) ? "down" : "neutral";
}

const parisDay = new Intl.DateTimeFormat("fr-FR", {
  timeZone: "Europe/Paris",
  day: "2-digit",
  month: "2-digit",
});
const parisTime = new Intl.DateTimeFormat("fr-FR", {
  timeZone: "Europe/Paris",
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
  hourCycle: "h23",
});
const parisLong = new Intl.DateTimeFormat("fr-FR", {
  timeZone: "Europe/Paris",
  dateStyle: "long",
  timeStyle: "short",
});

/** Paris time, 24-hour: the time alone on the same day as now, else day/month and the time. */
export function parisAt(ms: number, now = Date.now()): string {
  const time = parisTime.format(ms);
  return parisDay.format(ms) === parisDay.format(now) ? time : `${parisDay.format(ms)} ${time}`;
}

/** "{date longue} à {heure}", in Paris time. */
export function parisLongAt(ms: number): string {
  return parisLong.format(ms);
}

/** Quantity × price rounded half away from zero to 2 decimals. */
export function estimate(quantity: string, price: string): string {
  return new Big(quantity).times(price).round(2, Big.roundHalfUp).toFixed(2);
}
