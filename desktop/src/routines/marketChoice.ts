/** What the market field does with a typed entry. */
export type MarketChoice =
  { readonly ok: true; readonly code: string } | { readonly ok: false; readonly message: string };

export const MAX_MARKETS = 10;
const FREE_CODE = /^[A-Za-z0-9:/@#_.-]{1,40}$/;

/**
 * Resolves a typed entry against the market list: the exact code, else the code ignoring case,
 * else the single market whose directory name is the text ignoring case. Without a list, any
 * well-formed code is taken as typed.
 */
export function resolveMarket(
  typed: string,
  markets: readonly { readonly coin: string; readonly name: string }[] | null,
  chosen: readonly string[],
): MarketChoice {
  const entry = typed.trim();
  let code: string | null = null;
  if (markets === null) {
    if (!FREE_CODE.test(entry))
      return { ok: false, message: `« ${entry} » n'est pas un nom de marché valide.` };
    code = entry;
  } else {
    const lower = entry.toLowerCase();
    code =
      markets.find((m) => m.coin === entry)?.coin ??
      markets.find((m) => m.coin.toLowerCase() === lower)?.coin ??
      (() => {
        const named = markets.filter((m) => m.name.toLowerCase() === lower);
        return named.length === 1 ? (named[0]?.coin ?? null) : null;
      })();
    if (code === null)
      return { ok: false, message: `« ${entry} » n'est pas un marché perpétuel d'Hyperliquid.` };
  }
  if (chosen.includes(code)) return { ok: false, message: `${code} est déjà dans la liste.` };
  if (chosen.length >= MAX_MARKETS) return { ok: false, message: "10 marchés au plus." };
  return { ok: true, code };
}
