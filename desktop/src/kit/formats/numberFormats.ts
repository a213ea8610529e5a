import { NBSP, withSign } from "./frenchText";

const formatters = new Map<number, Intl.NumberFormat>();

function unsignedFixed(value: number, decimals: number): string {
  let formatter = formatters.get(decimals);
  if (!formatter) {
    formatter = new Intl.NumberFormat("fr-FR", {
      minimumFractionDigits: decimals,
      maximumFractionDigits: decimals,
      signDisplay: "never",
    });
    formatters.set(decimals, formatter);
  }
  return formatter.format(value);
}

function signOf(value: number): -1 | 0 | 1 {
  return value < 0 ? -1 : value > 0 ? 1 : 0;
}

/** The absolute value with exactly `decimals` decimals, "−" in front when negative. */
export function fixed(value: number, decimals = 0): string {
  return withSign(unsignedFixed(value, decimals), signOf(value), false);
}

/** `fixed`, with "+" in front of a positive value. */
export function signed(value: number, decimals = 0): string {
  return withSign(unsignedFixed(value, decimals), signOf(value), true);
}

export function integer(value: number): string {
  return fixed(value, 0);
}

export function percentage(fraction: number, decimals = 0): string {
  return `${fixed(fraction * 100, decimals)}${NBSP}%`;
}

export function signedPercentage(fraction: number, decimals?: number): string {
  const percent = fraction * 100;
  const shown = decimals ?? (Math.abs(percent) < 9.95 ? 1 : 0);
  return `${signed(percent, shown)}${NBSP}%`;
}

export function dollars(value: number, withPlus = false): string {
  const decimals = Math.abs(value) < 100 ? 2 : 0;
  const text = withPlus ? signed(value, decimals) : fixed(value, decimals);
  return `${text}${NBSP}$`;
}

const compactUnits = [
  { size: 1_000_000_000, unit: "Md$" },
  { size: 1_000_000, unit: "M$" },
  { size: 1_000, unit: "k$" },
] as const;

/** Dollars in the largest unit the value reaches once rounded, so 999 960 reads "1,0 M$". */
export function compactDollars(value: number, withPlus = false, decimals = 1): string {
  const magnitude = Math.abs(value);
  for (const { size, unit } of compactUnits) {
    if (magnitude >= size * (1 - 0.5 * 10 ** -(decimals + 3))) {
      const scaled = value / size;
      const text = withPlus ? signed(scaled, decimals) : fixed(scaled, decimals);
      return `${text}${NBSP}${unit}`;
    }
  }
  return dollars(value, withPlus);
}

export function countedWord(count: number, singular: string, plural = `${singular}s`): string {
  return `${fixed(count)} ${count <= 1 ? singular : plural}`;
}

export function periodInYears(years: number): string {
  if (years < 1) return `${Math.round(years * 12)}${NBSP}mois`;
  const text = fixed(years);
  // 1.2 years rounds to "1": French wants "1 an" there too, never "1 ans".
  return text === "1" ? `1${NBSP}an` : `${text}${NBSP}ans`;
}

export type FigureTone = "up" | "down";

/** Green or red for a figure, none when it shows as zero at `decimals` decimals. */
export function figureTone(value: number | null, decimals = 0): FigureTone | null {
  if (value === null || Number.isNaN(value)) return null;
  const factor = 10 ** decimals;
  if (Math.round(Math.abs(value) * factor) === 0) return null;
  return value > 0 ? "up" : "down";
}
