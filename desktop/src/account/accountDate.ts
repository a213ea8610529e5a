const dayMonthYear = new Intl.DateTimeFormat("fr-FR", {
  day: "numeric",
  month: "long",
  year: "numeric",
  timeZone: "Europe/Paris",
});

/** A date of the account's life, as "5 mars 2027" in Paris time. */
export function accountDate(instant: Date | number): string {
  return dayMonthYear.format(instant);
}
