const PARIS = "Europe/Paris";

const hm = new Intl.DateTimeFormat("fr-FR", {
  timeZone: PARIS,
  hour: "2-digit",
  minute: "2-digit",
});
const dayKey = new Intl.DateTimeFormat("en-CA", {
  timeZone: PARIS,
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
});
const longDay = new Intl.DateTimeFormat("fr-FR", {
  timeZone: PARIS,
  weekday: "long",
  day: "numeric",
  month: "long",
});
const shortDay = new Intl.DateTimeFormat("fr-FR", { timeZone: PARIS, weekday: "short" });
const hourOnly = new Intl.DateTimeFormat("fr-FR", {
  timeZone: PARIS,
  hour: "numeric",
  hourCycle: "h23",
});

export const parisTime = (ms: number) => hm.format(ms);
export const parisDay = (ms: number) => dayKey.format(ms);
export const parisLongDay = (ms: number) => longDay.format(ms);
export const parisShortDay = (ms: number) => shortDay.format(ms);
export const parisHour = (ms: number) =>
  Number(hourOnly.formatToParts(ms).find((p) => p.type === "hour")?.value ?? Number.NaN);
export const sameParisDay = (a: number, b: number) => parisDay(a) === parisDay(b);

/** "à 14:30" today, else "le lundi 21 décembre à 14:30". */
export function when(ms: number, now: number): string {
  return sameParisDay(ms, now) ? `à ${parisTime(ms)}` : `le ${parisLongDay(ms)} à ${parisTime(ms)}`;
}
