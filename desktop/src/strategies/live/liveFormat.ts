// How the live views write their figures and their journal lines.
import { dayMonth, hourMinute } from "../../kit/formats/dayTime";
import { NBSP } from "../../kit/formats/frenchText";
import { fixed, signed } from "../../kit/formats/numberFormats";
import { exitReasonLabel, type LiveEvent, type LiveRun, orderStatusLabel } from "./liveRecords";

export const INTERVAL_MS: Readonly<Record<string, number>> = {
  "1m": 60_000,
  "5m": 300_000,
  "15m": 900_000,
  "1h": 3_600_000,
  "4h": 14_400_000,
  "1d": 86_400_000,
};
export const DECISION_DELAY_MS = 5000;

/** The next candle close after `now`, or null for an interval the form does not know. */
export function nextClose(now: number, timeframe: string): number | null {
  const length = INTERVAL_MS[timeframe];
  if (length === undefined) return null;
  return Math.floor(now / length) * length + length;
}

function sameDay(a: number, b: number): boolean {
  const x = new Date(a);
  const y = new Date(b);
  return (
    x.getFullYear() === y.getFullYear() &&
    x.getMonth() === y.getMonth() &&
    x.getDate() === y.getDate()
  );
}

export function firstDecisionText(close: number, now: number): string {
  return sameDay(close, now)
    ? `Première décision à la clôture de ${hourMinute(close)}`
    : `Première décision à la clôture du ${dayMonth(close)} à ${hourMinute(close)}`;
}

/** "à 14:05", or "le 22/12 à 00:05" on another day. */
export function atTime(instant: number, now: number): string {
  return sameDay(instant, now)
    ? `à ${hourMinute(instant)}`
    : `le ${dayMonth(instant)} à ${hourMinute(instant)}`;
}

/** "14:05" today, else "22/12 14:05". */
export function eventTime(instant: number, now: number): string {
  return sameDay(instant, now)
    ? hourMinute(instant)
    : `${dayMonth(instant)} ${hourMinute(instant)}`;
}

export function dayAt(instant: number): string {
  return `${dayMonth(instant)} à ${hourMinute(instant)}`;
}

const priceFormat = new Intl.NumberFormat("fr-FR", { maximumSignificantDigits: 8 });
export function price(value: number): string {
  return priceFormat.format(value).replace("-", "\u2212");
}
const quantityFormat = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 8 });
export function quantity(value: number | string): string {
  return quantityFormat.format(Number(value));
}

export function latency(ms: number): string {
  if (ms < 0.5) return "0";
  if (ms < 1000) return `${Math.round(ms)}${NBSP}ms`;
  const seconds = ms / 1000;
  return `${fixed(seconds, seconds < 10 ? 2 : 0)}${NBSP}s`;
}

export function basisPoints(bps: number): string {
  return `${signed(bps, 1)}${NBSP}pb`;
}

export function signedDollars(value: number): string {
  return `${signed(value, 2)}${NBSP}$`;
}
export function plainDollars(value: number, decimals = 2): string {
  return `${fixed(value, decimals)}${NBSP}$`;
}
/** A capital as the cards write it: whole amounts without decimals. */
export function capitalText(capital: string): string {
  const value = Number(capital);
  return plainDollars(value, Number.isInteger(value) ? 0 : 2);
}

export function signedR(value: number, decimals = 2): string {
  return `${signed(value, decimals)}${NBSP}R`;
}

export function sinceText(ms: number): string {
  const minutes = Math.max(0, Math.floor(ms / 60_000));
  if (minutes < 60) return `${minutes}${NBSP}min`;
  const hours = Math.floor(minutes / 60);
  if (hours < 48) return `${hours}${NBSP}h${NBSP}${String(minutes % 60).padStart(2, "0")}`;
  return `${Math.floor(hours / 24)}${NBSP}j${NBSP}${hours % 24}${NBSP}h`;
}

export function countdown(ms: number): string {
  const total = Math.max(0, Math.ceil(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  if (h > 0) return `dans ${h}${NBSP}h${NBSP}${String(m).padStart(2, "0")}${NBSP}min`;
  if (m > 0) return `dans ${m}${NBSP}min${NBSP}${String(s).padStart(2, "0")}${NBSP}s`;
  return `dans ${s}${NBSP}s`;
}

const UTC_STAMP = /(\d{2})\/(\d{2}) (\d{2}):(\d{2})( \(UTC\))?/g;

/** Each "dd/mm hh:mm" the service wrote in UTC, in local time; impossible dates left alone. */
export function localStamps(text: string, eventMs: number): string {
  const year = new Date(eventMs).getUTCFullYear();
  return text.replace(UTC_STAMP, (all, dd, mm, hh, mi) => {
    const [day, month, hour, minute] = [dd, mm, hh, mi].map(Number) as [
      number,
      number,
      number,
      number,
    ];
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) return all;
    let best: number | null = null;
    for (const y of [year - 1, year, year + 1]) {
      const at = Date.UTC(y, month - 1, day, hour, minute);
      const back = new Date(at);
      if (back.getUTCDate() !== day || back.getUTCMonth() !== month - 1) continue;
      if (best === null || Math.abs(at - eventMs) < Math.abs(best - eventMs)) best = at;
    }
    return best === null ? all : `${dayMonth(best)} ${hourMinute(best)}`;
  });
}

function orderSuffix(event: LiveEvent): string {
  const first = event.orders[0];
  if (!first || first.status === "confirmed") return "";
  return ` (${orderStatusLabel[first.status]} : ${first.message})`;
}

function frenchPrice(text: string | null): string | null {
  if (text === null) return null;
  const value = Number(text);
  return Number.isFinite(value) ? price(value) : text;
}

/** The line of one event of the run's journal. */
export function eventLine(event: LiveEvent): string {
  if (event.text !== null && event.action === null) return localStamps(event.text, event.atMs);
  const id = event.entryId ?? "";
  const at = frenchPrice(event.price);
  switch (event.action) {
    case "entry": {
      const line = event.trigger
        ? `Entrée ${id} : prix ${event.trigger.direction === "above" ? "au-dessus de" : "sous"} ${price(event.trigger.level)}${at ? `, à ${at}` : ""}`
        : `Entrée ${id}${at ? ` à ${at}` : ""}`;
      return line + orderSuffix(event);
    }
    case "exit":
      return `Sortie ${id} : ${exitReasonLabel(event.reason ?? "")}${event.trade ? `, ${signedR(event.trade.r)}` : ""}${orderSuffix(event)}`;
    case "skip":
      return `Signal ${id} non pris : ${event.reason ?? "—"}${orderSuffix(event)}`;
    case "levels":
      return `Objectif suivi déplacé${orderSuffix(event)}`;
    default:
      break;
  }
  if (event.kind === "closed_outside" && event.trade)
    return `Position fermée sur le compte : ${exitReasonLabel(event.trade.exitReason)} à ${price(event.trade.exitPrice)}, ${signedR(event.trade.r)}`;
  return event.text ?? "—";
}

/** The events of the last decided close, oldest first, in one sentence. */
export function lastCloseSummary(run: LiveRun): string {
  const close = run.lastCloseMs;
  const decided = run.events
    .filter((e) => close !== null && e.closeMs === close && !e.armed)
    .sort((a, b) => a.seq - b.seq);
  if (decided.length > 0)
    return decided
      .map((e) => {
        const line = eventLine(e);
        return line.charAt(0).toLowerCase() + line.slice(1);
      })
      .join(" ; ");
  if (run.armed.length === 1) return "une entrée armée";
  if (run.armed.length > 1) return `${run.armed.length} entrées armées`;
  return "aucun signal";
}

const SIGNED_AMOUNT = /([+\u2212-]\d[\d\u202f\u00a0]*(?:,\d+)?[\u00a0 ](?:R|\$|%))/u;
/** The text cut around its signed amounts, each with its tone, for colouring. */
export function toneParts(text: string): { text: string; tone: "up" | "down" | null }[] {
  return text
    .split(SIGNED_AMOUNT)
    .filter((part) => part !== "")
    .map((part) =>
      SIGNED_AMOUNT.test(part) && new RegExp(`^${SIGNED_AMOUNT.source}$`, "u").test(part)
        ? { text: part, tone: part.startsWith("+") ? "up" : "down" }
        : { text: part, tone: null },
    );
}
