import { frenchDigits, MINUS, NBSP } from "./frenchText";

// "1,234.5K", ">-12%", "<0.5M": figures as outside sources write them.
const SOURCE_NUMBER = /^([<>])?([+-])?(\d{1,3}(?:,\d{3})+|\d+)(?:\.(\d+))?([%KMBT])?$/;

const suffixes: Record<string, string> = { "%": "%", K: "k", M: "M", B: "Md", T: "Md" };

function convertOne(text: string): string {
  const match = SOURCE_NUMBER.exec(text.trim());
  if (!match) return text;
  const [, bound, sign, integerPart = "", decimalPart = "", suffix] = match;
  let integer = integerPart.replace(/,/g, "");
  let decimals = decimalPart;
  if (suffix === "T") {
    // Trillions read as thousands of billions: move the point three places right.
    const shifted = decimals.padEnd(3, "0");
    integer = (integer + shifted.slice(0, 3)).replace(/^0+(?=\d)/, "");
    decimals = decimals.slice(3);
  }
  const number = frenchDigits(integer, decimals);
  const signText = sign === "-" ? MINUS : (sign ?? "");
  const lead = bound ? `${bound}${NBSP}` : "";
  const unit = suffix ? `${NBSP}${suffixes[suffix]}` : "";
  return `${lead}${signText}${number}${unit}`;
}

/** Rewrites a source's compact figure ("1.2B", ">-5%", "3K|4K") in French form. */
export function compactSourceText(text: string): string {
  if (!text.includes("|")) return convertOne(text);
  return text
    .split("|")
    .map((part) => convertOne(part.trim()))
    .join(" | ");
}
