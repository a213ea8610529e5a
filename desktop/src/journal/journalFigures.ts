// How the journal shows the figures the service computed; it computes none of them.

const NBSP = "\u00a0";
const MINUS = "\u2212";

function digits(v: number, d: number): string {
  return new Intl.NumberFormat("fr-FR", {
    minimumFractionDigits: d,
    maximumFractionDigits: d,
  }).format(Math.abs(v));
}
const allZeros = (s: string) => !/[1-9]/.test(s);

/** |v| with d decimals, "−" before a negative that does not show as zero. */
export function fixed(v: number, d: number): string {
  const s = digits(v, d);
  return v < 0 && !allZeros(s) ? MINUS + s : s;
}

/** fixed, with "+" before a positive that does not show as zero. */
export function signed(v: number, d: number): string {
  const s = fixed(v, d);
  return v > 0 && !allZeros(s) ? `+${s}` : s;
}

export type Tone = "up" | "down" | null;

/** The tone of v at d decimals: what the arrow shows. */
export function tone(v: number, d: number): Tone {
  const s = digits(v, d);
  if (allZeros(s)) return null;
  return v > 0 ? "up" : "down";
}

function arrow(v: number, d: number): string {
  const t = tone(v, d);
  return t === "up" ? "▲" : t === "down" ? "▼" : "";
}
const withArrow = (text: string, a: string) => (a ? `${text} ${a}` : text);

export const entryR = (v: number | null) =>
  v === null ? "—" : withArrow(`${signed(v, 1)}${NBSP}R`, arrow(v, 1));
export const totalR = (v: number | null) =>
  v === null ? "—" : withArrow(signed(v, 1), arrow(v, 1));
export const meanR = (v: number | null) =>
  v === null ? "—" : withArrow(signed(v, 2), arrow(v, 2));
export const drawdown = (v: number | null) => (v === null ? "—" : `${fixed(v, 1)}${NBSP}R`);
export const winRate = (v: number | null) => (v === null ? "—" : `${fixed(v, 1)}${NBSP}%`);
export const resultPct = (v: number | null) =>
  v === null ? "—" : withArrow(`${signed(v, 2)}${NBSP}%`, arrow(v, 2));

export function duration(ms: number | null): string {
  if (ms === null) return "—";
  const seconds = ms / 1000;
  if (seconds < 60) return `${Math.max(1, Math.round(seconds))}${NBSP}s`;
  if (seconds >= 2 * 86400) return `${fixed(seconds / 86400, 1)} jours`;
  if (seconds >= 3600) {
    let hours = Math.floor(seconds / 3600);
    let minutes = Math.round((seconds - hours * 3600) / 60);
    if (minutes === 60) {
      hours += 1;
      minutes = 0;
    }
    return minutes === 0
      ? `${hours}${NBSP}h`
      : `${hours}${NBSP}h ${String(minutes).padStart(2, "0")}${NBSP}min`;
  }
  return `${Math.max(1, Math.round(seconds / 60))}${NBSP}min`;
}

/** A counted word: "0 entrée", "1 entrée", "2 entrées". */
export function counted(n: number, singular: string, plural = `${singular}s`): string {
  return `${new Intl.NumberFormat("fr-FR").format(n)} ${n <= 1 ? singular : plural}`;
}

/** The decimal reader of R bounds and numeric conditions; null when it is no number. */
export function readDecimalInput(input: string): number | null {
  const compact = input
    .replace(/[\s\u00a0\u202f]/g, "")
    .replace("\u2212", "-")
    .replace(",", ".");
  if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(compact)) return null;
  const v = Number(compact);
  return Number.isFinite(v) ? v : null;
}

// The calendar's anchor stays within the months it can show, in local time: 15 January 2000 at
// 12:00 to 15 December 2099 at 12:00. Clamping the UTC instants instead would let a zone west of
// UTC step back to December 1999, and one east of it forward to January 2100.
export function clampAnchor(anchorMs: number): number {
  const low = new Date(2000, 0, 15, 12).getTime();
  const high = new Date(2099, 11, 15, 12).getTime();
  return Math.min(high, Math.max(low, anchorMs));
}

/** The anchor of the month before or after: the 15th at 12:00 local. */
export function stepMonth(anchorMs: number, by: number): number {
  const d = new Date(anchorMs);
  return clampAnchor(new Date(d.getFullYear(), d.getMonth() + by, 15, 12).getTime());
}

/** Seven days before or after, at 12:00 local. */
export function stepWeek(anchorMs: number, by: number): number {
  const d = new Date(anchorMs);
  return clampAnchor(new Date(d.getFullYear(), d.getMonth(), d.getDate() + 7 * by, 12).getTime());
}

/** The capitalised month and year of an anchor: "Mars 2024". */
export function monthTitle(anchorMs: number): string {
  const s = new Intl.DateTimeFormat("fr-FR", { month: "long", year: "numeric" }).format(
    new Date(anchorMs),
  );
  return s.charAt(0).toUpperCase() + s.slice(1);
}

/** The local midnight of a "YYYY-MM-DD" day key, `plus` days later. */
export function dayKeyDate(key: string, plus = 0): Date {
  const [y = 1970, m = 1, d = 1] = key.split("-").map(Number);
  return new Date(y, m - 1, d + plus);
}

export function dayKeyStart(key: string): number {
  return dayKeyDate(key).getTime();
}

/** "Aujourd'hui", "Hier", or the capitalised long date of a day key. */
export function dayHeading(key: string, nowMs: number): string {
  const now = new Date(nowMs);
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  const start = dayKeyStart(key);
  if (start === today) return "Aujourd'hui";
  if (start === new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1).getTime())
    return "Hier";
  const s = new Intl.DateTimeFormat("fr-FR", {
    weekday: "long",
    day: "numeric",
    month: "long",
    year: "numeric",
  }).format(new Date(start));
  return s.charAt(0).toUpperCase() + s.slice(1);
}

/** The local day of an instant, as a date field's value ("YYYY-MM-DD"). */
export function dayInput(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}
