// What a French speaker types into a number field: any Unicode space as grouping, "−" or "-" for
// minus, a comma (or a point) as the decimal separator. Anything else is refused, never guessed.
const TYPED_NUMBER = /^([+\-\u2212])?(\d*)(?:[.,](\d+))?$/;
const SPACES = /[\s\u00a0\u2000-\u200b\u202f\u205f\u3000\ufeff]/gu;

/** The typed number as a plain decimal text ("-1234.5"), or null when malformed. */
export function parseFrenchDecimal(input: string): string | null {
  const compact = input.replace(SPACES, "");
  const match = TYPED_NUMBER.exec(compact);
  if (!match) return null;
  const [, sign, integer = "", decimals] = match;
  if (integer === "" && decimals === undefined) return null;
  const body = `${integer.replace(/^0+(?=\d)/, "") || "0"}${decimals === undefined ? "" : `.${decimals}`}`;
  return sign === "-" || sign === "\u2212" ? `-${body}` : body;
}

/** The typed number, or null when malformed or beyond what a float holds. */
export function parseFrenchNumber(input: string): number | null {
  const text = parseFrenchDecimal(input);
  if (text === null) return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}
