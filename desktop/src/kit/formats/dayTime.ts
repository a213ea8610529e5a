// Dates and times as views show them, in the device's time zone, with two-digit fields.

function two(value: number): string {
  return String(value).padStart(2, "0");
}

/** "05/03/2027" */
export function dayMonthYear(instant: number): string {
  const date = new Date(instant);
  return `${two(date.getDate())}/${two(date.getMonth() + 1)}/${date.getFullYear()}`;
}

/** "05/03/27" */
export function dayMonthShortYear(instant: number): string {
  const date = new Date(instant);
  return `${two(date.getDate())}/${two(date.getMonth() + 1)}/${two(date.getFullYear() % 100)}`;
}

/** "05/03" */
export function dayMonth(instant: number): string {
  const date = new Date(instant);
  return `${two(date.getDate())}/${two(date.getMonth() + 1)}`;
}

/** "14:07" */
export function hourMinute(instant: number): string {
  const date = new Date(instant);
  return `${two(date.getHours())}:${two(date.getMinutes())}`;
}
