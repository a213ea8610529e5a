import type { MarketEntry } from "../foundation/markets/marketEntry";

export const SUGGESTIONS_SHOWN = 8;

const fold = (value: string) =>
  value.normalize("NFD").replace(/\p{M}/gu, "").toLocaleLowerCase("fr");

/**
 * The phone's excluded-coin picker: markets not yet excluded whose name, coin, detail and deployer
 * hold every word typed (accents aside); the exact coin first, then names starting with the text,
 * then by 24-hour volume; eight at a time, with the count of the rest.
 */
export function coinSuggestions(
  entries: readonly MarketEntry[],
  excluded: readonly string[],
  typed: string,
): { shown: MarketEntry[]; more: number } {
  const text = fold(typed.trim());
  const words = text.split(/\s+/u).filter(Boolean);
  const matching = entries.filter((e) => {
    if (excluded.includes(e.coin)) return false;
    const hay = fold([e.name, e.coin, e.detail, e.deployer].join(" "));
    return words.every((w) => hay.includes(w));
  });
  const rank = (e: MarketEntry) =>
    text !== "" && fold(e.coin) === text ? 0 : text !== "" && fold(e.name).startsWith(text) ? 1 : 2;
  matching.sort((a, b) => rank(a) - rank(b) || b.volume24hUsd - a.volume24hUsd);
  return {
    shown: matching.slice(0, SUGGESTIONS_SHOWN),
    more: Math.max(0, matching.length - SUGGESTIONS_SHOWN),
  };
}
