/** Between a number and "%" or a unit. */
export const NBSP = "\u00a0";
/** French thousands grouping, as `Intl` writes it for fr-FR. */
export const GROUP = "\u202f";
export const MINUS = "\u2212";

const grouper = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 0, useGrouping: true });

/** Groups a run of integer digits ("1234567" → "1 234 567") without going through a float. */
export function groupDigits(digits: string): string {
  if (digits.length <= 15) return grouper.format(Number(digits));
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, GROUP);
}

/** Joins integer digits and decimals in French form ("1 234,50"). */
export function frenchDigits(integer: string, decimals: string): string {
  const grouped = groupDigits(integer);
  return decimals ? `${grouped},${decimals}` : grouped;
}

/** True when the text shows no value at all: only zeros, blanks and commas. */
export function showsZero(text: string): boolean {
  return /^[0\s,]*$/u.test(text);
}

/** Puts "−" (or "+", when asked) in front of an unsigned French text, never on a shown zero. */
export function withSign(unsigned: string, sign: -1 | 0 | 1, plus: boolean): string {
  if (showsZero(unsigned)) return unsigned;
  if (sign < 0) return MINUS + unsigned;
  if (sign > 0 && plus) return `+${unsigned}`;
  return unsigned;
}
