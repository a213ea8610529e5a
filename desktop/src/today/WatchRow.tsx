import { useEffect, useRef, useState } from "react";
import type { MarketEntry } from "../foundation/markets/marketEntry";
import { useReducedMotion } from "../kit/reducedMotion";
import type { Quote } from "./dailyRecords";
import { direction, percentText } from "./marketFigures";
import { Sparkline } from "./Sparkline";

/** A price in fr-FR with the decimals it carries, trailing zeros dropped. */
export function priceText(price: string): string {
  const [whole = "0", fraction = ""] = price.replace("-", "").split(".");
  const trimmed = fraction.replace(/0+$/, "");
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, "\u202f");
  return `${price.startsWith("-") ? "\u2212" : ""}${grouped}${trimmed ? `,${trimmed}` : ""}`;
}

type Props = {
  readonly coin: string;
  readonly index: number;
  readonly entry: MarketEntry;
  readonly quote: Quote | undefined;
  readonly missing: boolean;
  readonly onRemove?: (() => void) | undefined;
  readonly live?: boolean;
};

export function WatchRow({ coin, index, entry, quote, missing, onRemove, live = true }: Props) {
  const reduced = useReducedMotion();
  const previous = useRef(quote?.price);
  const [flash, setFlash] = useState<"up" | "down" | null>(null);
  useEffect(() => {
    const before = previous.current;
    previous.current = quote?.price;
    if (reduced || !before || !quote || before === quote.price) return;
    setFlash(Number(quote.price) > Number(before) ? "up" : "down");
    const timer = setTimeout(() => setFlash(null), 900);
    return () => clearTimeout(timer);
  }, [quote, reduced]);
  const detailBase = entry.detail || (entry.coin !== entry.name ? coin : "");
  const detail =
    entry.dex && entry.dex !== "xyz" ? `${detailBase} · ${entry.deployer}` : detailBase;
  const dir = quote?.change24h ? direction(quote.change24h) : "flat";
  return (
    <li className="today-row">
      <span className="today-icon" aria-hidden="true">
        {entry.name.slice(0, 1)}
      </span>
      <span className="today-name">
        <strong>{entry.name}</strong>
        {detail ? <small>{detail}</small> : null}
      </span>
      <Sparkline coin={coin} index={index} live={live && !missing} />
      <span className={flash ? `today-price today-flash-${flash}` : "today-price"}>
        {missing ? "plus coté" : quote ? priceText(quote.price) : "—"}
      </span>
      <span className={`today-change today-${dir}`}>
        {quote?.change24h
          ? `${dir === "up" ? "▲ " : dir === "down" ? "▼ " : ""}${percentText(quote.change24h)}`
          : ""}
      </span>
      {onRemove ? (
        <button
          type="button"
          className="today-remove"
          aria-label={`Retirer ${entry.name} de ma liste`}
          title={`Retirer ${entry.name}`}
          onClick={onRemove}
        >
          ×
        </button>
      ) : null}
    </li>
  );
}
