import type { AgendaEvent } from "./dailyRecords";

const NBSP = "\u00a0";

/** Events still to come or already published, by time. */
export function remainingEvents(events: readonly AgendaEvent[], now: number): AgendaEvent[] {
  return events
    .filter((e) => e.timeMs > now || e.actual !== null)
    .sort((a, b) => a.timeMs - b.timeMs);
}

/** The next event: the first coming non-low one, else the first coming, else the first upcoming. */
export function nextEvent(
  events: readonly AgendaEvent[],
  upcoming: readonly AgendaEvent[],
  now: number,
): AgendaEvent | null {
  const coming = events.filter((e) => e.timeMs > now).sort((a, b) => a.timeMs - b.timeMs);
  return (
    coming.find((e) => e.importance !== "low") ??
    coming[0] ??
    upcoming.find((e) => e.timeMs > now) ??
    null
  );
}

/** The limited form: among the non-low remaining events (plus the next), at most `size` coming ones, then the last past ones. */
export function limitedEvents(
  remaining: readonly AgendaEvent[],
  next: AgendaEvent | null,
  now: number,
  size = 5,
): AgendaEvent[] {
  const kept = remaining.filter((e) => e.importance !== "low" || e === next);
  const coming = kept.filter((e) => e.timeMs > now).slice(0, size);
  const past = kept.filter((e) => e.timeMs <= now);
  const fill = past.slice(Math.max(0, past.length - (size - coming.length)));
  return [...fill, ...coming];
}

export function countdown(ms: number): string {
  const minutes = Math.max(1, Math.ceil(ms / 60_000));
  if (minutes < 60) return `dans ${minutes}${NBSP}min`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) {
    const rest = minutes % 60;
    return rest === 0
      ? `dans ${hours}${NBSP}h`
      : `dans ${hours}${NBSP}h${NBSP}${String(rest).padStart(2, "0")}`;
  }
  const days = Math.floor(hours / 24);
  const h = hours % 24;
  return h === 0 ? `dans ${days}${NBSP}j` : `dans ${days}${NBSP}j${NBSP}${h}${NBSP}h`;
}

const VALUE = /^([<>])?([+-])?(\d{1,3}(?:,\d{3})+|\d+)(?:\.(\d+))?(%|K|M|B|T)?$/;

/** A calendar value re-written in fr-FR; anything unrecognised stays as sent. */
export function frenchValue(value: string): string {
  if (value.includes("|"))
    return value
      .split("|")
      .map((v) => frenchValue(v.trim()))
      .join(" | ");
  const m = VALUE.exec(value);
  if (!m) return value;
  const [, cmp, sign, whole = "", fraction = "", unit] = m;
  let digits = whole.replaceAll(",", "");
  let decimals = fraction;
  let suffix = "";
  if (unit === "%") suffix = `${NBSP}%`;
  else if (unit === "K") suffix = "k";
  else if (unit === "M") suffix = "M";
  else if (unit === "B") suffix = "Md";
  else if (unit === "T") {
    // Trillions as thousands of billions: the point moves three places right.
    digits = String(Number(digits + decimals.padEnd(3, "0").slice(0, 3)));
    decimals = decimals.slice(3);
    suffix = "Md";
  }
  const grouped = digits.replace(/\B(?=(\d{3})+(?!\d))/g, "\u202f");
  return `${cmp ? `${cmp} ` : ""}${sign === "-" ? "\u2212" : sign === "+" ? "+" : ""}${grouped}${decimals ? `,${decimals}` : ""}${suffix}`;
}
