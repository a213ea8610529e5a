const MINUS = "\u2212";

/** A decimal text from the service in French, digits grouped, "−" for negatives. */
export function frenchDecimal(text: string | null | undefined, maxDigits = 8): string {
  if (text === null || text === undefined) return "—";
  const n = Number(text);
  if (!Number.isFinite(n)) return text;
  const written = Math.abs(n).toLocaleString("fr-FR", { maximumFractionDigits: maxDigits });
  return n < 0 ? `${MINUS}${written}` : written;
}

/** A signed percentage: "+1,2 %", "−0,4 %", "0 %". */
export function signedPct(text: string | null | undefined): string {
  if (text === null || text === undefined) return "—";
  const n = Number(text);
  const body = frenchDecimal(text).replace(MINUS, "");
  return `${n > 0 ? "+" : n < 0 ? MINUS : ""}${body}\u00a0%`;
}

export function direction(text: string | null | undefined): "up" | "down" | "flat" {
  const n = Number(text ?? 0);
  return n > 0 ? "up" : n < 0 ? "down" : "flat";
}

export function clock(ms: number, zone?: string): string {
  return new Date(ms).toLocaleTimeString("fr-FR", {
    hour: "2-digit",
    minute: "2-digit",
    timeZone: zone,
  });
}

export function fullDate(ms: number, zone?: string): string {
  const s = new Date(ms).toLocaleDateString("fr-FR", {
    weekday: "long",
    day: "numeric",
    month: "long",
    timeZone: zone,
  });
  return s.charAt(0).toUpperCase() + s.slice(1);
}

/** "aujourd'hui à 08:00", "demain à …", "hier à …" or "lun. 02/06 à …", in the zone. */
export function runDay(ms: number, now: number, zone: string): string {
  const day = (t: number) => new Date(t).toLocaleDateString("en-CA", { timeZone: zone });
  const at = clock(ms, zone);
  if (day(ms) === day(now)) return `aujourd'hui à ${at}`;
  if (day(ms) === day(now + 86_400_000)) return `demain à ${at}`;
  if (day(ms) === day(now - 86_400_000)) return `hier à ${at}`;
  const d = new Date(ms);
  const weekday = d.toLocaleDateString("fr-FR", { weekday: "short", timeZone: zone });
  const dm = d.toLocaleDateString("fr-FR", { day: "2-digit", month: "2-digit", timeZone: zone });
  return `${weekday} ${dm} à ${at}`;
}

export function inMinutes(ms: number, now: number): string {
  const minutes = Math.max(0, Math.round((ms - now) / 60_000));
  if (minutes < 60) return `dans ${minutes} min`;
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return `dans ${h} h${m ? ` ${String(m).padStart(2, "0")}` : ""}`;
}

export const plural = (n: number, one: string, many: string) => (n > 1 ? many : one);

/** The move windows' labels. */
export const WINDOW_LABELS: Record<number, string> = {
  15: "15 min",
  60: "1 h",
  240: "4 h",
  1440: "24 h",
};
