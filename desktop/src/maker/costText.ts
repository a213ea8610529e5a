import { fixed } from "../kit/formats/numberFormats";

/** What the agent's work cost, in US dollars: one rule wherever a cost is shown. */
export function costText(usd: number): string {
  return usd < 0.001 ? "< 0,001 $" : `${fixed(usd, 3)} $`;
}

/**
 * The dollars of a cost written by the service ("0 $", "0,012 $", "< 0,001 $"), shown under the
 * same rule; a text that is not an amount is kept as it is.
 */
export function costAmountText(written: string): string {
  if (/^<\s*0[,.]001\s*\$$/u.test(written)) return costText(0);
  const match = /^(\d+(?:[,.]\d+)?)\s*\$$/u.exec(written.replace(/\u00a0|\u202f/gu, " "));
  return match?.[1] ? costText(Number(match[1].replace(",", "."))) : written;
}
