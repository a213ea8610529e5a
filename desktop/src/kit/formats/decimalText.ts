import Big from "big.js";
import { frenchDigits, withSign } from "./frenchText";

export type Rounding = "half-even" | "half-up";

const DECIMAL_TEXT = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)$/;

/** Reads a decimal text as the service sends it ("-1234.5"); null when it is not one. */
export function readDecimal(text: string): Big | null {
  return DECIMAL_TEXT.test(text) ? new Big(text) : null;
}

export type DecimalOptions = {
  /** Exactly this many decimals; the text's own decimals when left out. */
  decimals?: number;
  rounding?: Rounding;
  /** "+" in front of a positive value. */
  plus?: boolean;
};

/**
 * A decimal text in French form, without ever passing through a binary float.
 * Null when the text is not a decimal number, so callers decide what an unreadable value shows.
 */
export function formatDecimal(value: string | Big, options: DecimalOptions = {}): string | null {
  const number = typeof value === "string" ? readDecimal(value) : value;
  if (!number) return null;
  const mode = options.rounding === "half-up" ? Big.roundHalfUp : Big.roundHalfEven;
  // Without a set precision a text keeps its own decimals, trailing zeros included ("12.50").
  const own = typeof value === "string" ? (value.split(".")[1] ?? "").length : undefined;
  const places = options.decimals ?? own;
  const plain = places === undefined ? number.abs().toFixed() : number.abs().toFixed(places, mode);
  const [integer = "0", decimals = ""] = plain.split(".");
  const sign = number.s < 0 && !number.eq(0) ? -1 : number.eq(0) ? 0 : 1;
  return withSign(frenchDigits(integer, decimals), sign, options.plus ?? false);
}
