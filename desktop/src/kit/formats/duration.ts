const two = (n: number) => String(n).padStart(2, "0");

/** Whole seconds as "m:ss" under an hour, "h:mm:ss" from an hour on. */
export function duration(milliseconds: number): string {
  const total = Math.max(0, Math.floor(milliseconds / 1000));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  return hours > 0 ? `${hours}:${two(minutes)}:${two(seconds)}` : `${minutes}:${two(seconds)}`;
}

/** An estimate of time left: "< 1 min", "~ 12 min", "~ 1 h 05". */
export function remainingTime(milliseconds: number): string {
  const minutes = Math.round(Math.max(0, milliseconds) / 60_000);
  if (minutes < 1) return "<\u00a01\u00a0min";
  if (minutes < 60) return `~\u00a0${minutes}\u00a0min`;
  return `~\u00a0${Math.floor(minutes / 60)}\u00a0h\u00a0${two(minutes % 60)}`;
}
