// The launch form's amount: what the user types, in dollars, read as a number and written back in
// French when the field is left.

export const CAPITAL_PRESETS = [1000, 5000, 10000] as const;
export const MIN_CAPITAL = 10;
export const MAX_CAPITAL = 1_000_000;
export const AMOUNT_HINT = "De 10 $ à 1 000 000 $.";

// Every Unicode space, the no-break ones of the French rewrite included.
const SPACES = /[\s\u00a0\u1680\u2000-\u200b\u202f\u205f\u3000\ufeff]/gu;
const AMOUNT = /^\d+(\.\d+)?$/;

/** The typed amount as a number: spaces and "$" removed, the first comma a point; else null. */
export function readAmount(typed: string): number | null {
  const compact = typed.replace(SPACES, "").replaceAll("$", "").replace(",", ".");
  if (!AMOUNT.test(compact)) return null;
  const value = Number(compact);
  return Number.isFinite(value) ? value : null;
}

export function amountValid(value: number | null): value is number {
  return value !== null && value >= MIN_CAPITAL && value <= MAX_CAPITAL;
}

const french = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 2 });

/** The typed amount written in French with at most 2 decimals, or the text as it was. */
export function rewriteAmount(typed: string): string {
  const value = readAmount(typed);
  return value === null ? typed : french.format(value);
}

/** The amount as the start call sends it: a decimal text of at most 2 decimals. */
export function amountText(value: number): string {
  return String(Math.round(value * 100) / 100);
}

/** The amount in force: the typed one when the field is not blank, else the preset. */
export function chosenAmount(preset: number, typed: string): number | null {
  return typed.trim() === "" ? preset : readAmount(typed);
}
