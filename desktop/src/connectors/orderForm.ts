import Big from "big.js";
import { estimate, readAmount, readInteger } from "./amounts";
import type { OrderRequest } from "./executionCalls";
import type { Limits } from "./executionReaders";

export interface OrderDraft {
  market: string;
  side: "long" | "short";
  quantity: string;
  leverage: string;
  orderType: "market" | "limit";
  limitPrice: string;
  stopLoss: string;
  takeProfit: string;
}

export type OrderField =
  "quantity" | "leverage" | "limitPrice" | "stopLoss" | "takeProfit" | "market";
export const FIELD_ORDER: OrderField[] = [
  "quantity",
  "leverage",
  "limitPrice",
  "stopLoss",
  "takeProfit",
];

export function initialDraft(limits: Limits): OrderDraft {
  return {
    market: limits.allowedMarkets[0] ?? "",
    side: "long",
    quantity: "",
    leverage: "1",
    orderType: "market",
    limitPrice: "",
    stopLoss: "",
    takeProfit: "",
  };
}

function amount(input: string, fallback: string): { value?: string; error?: string } {
  const read = readAmount(input);
  return "value" in read ? { value: read.value } : { error: read.error ?? fallback };
}

/** The order to send, or each field's problem. */
export function validateDraft(
  d: OrderDraft,
  limits: Limits,
): { order: OrderRequest | null; problems: Partial<Record<OrderField, string>> } {
  const problems: Partial<Record<OrderField, string>> = {};
  if (limits.allowedMarkets.length === 0)
    problems.market = "Aucun marché autorisé : ajoutes-en un dans les garde-fous.";
  const quantity = amount(d.quantity, "Indique une quantité positive, par exemple 0,01.");
  if (quantity.error) problems.quantity = quantity.error;
  const leverage = readInteger(d.leverage);
  if (leverage === null || leverage < 1 || leverage > limits.maxLeverage)
    problems.leverage = `Le levier va de 1 à ${limits.maxLeverage}, le plafond de tes garde-fous.`;
  let limitPrice: string | undefined;
  if (d.orderType === "limit") {
    const l = amount(d.limitPrice, "Indique le prix limite, un nombre positif.");
    if (l.error) problems.limitPrice = l.error;
    limitPrice = l.value;
  }
  let stopLoss: string | undefined;
  if (d.stopLoss.trim() === "") {
    if (limits.requireStopLoss) problems.stopLoss = "Stop obligatoire : tes garde-fous l'exigent.";
  } else {
    const s = amount(d.stopLoss, "Le stop doit être un prix positif.");
    if (s.error) problems.stopLoss = s.error;
    stopLoss = s.value;
  }
  let takeProfit: string | undefined;
  if (d.takeProfit.trim() !== "") {
    const t = amount(d.takeProfit, "L'objectif doit être un prix positif.");
    if (t.error) problems.takeProfit = t.error;
    takeProfit = t.value;
  }
  if (Object.keys(problems).length > 0 || !quantity.value || leverage === null)
    return { order: null, problems };
  const order: OrderRequest = {
    connector: "simulator",
    market: d.market,
    side: d.side,
    quantity: quantity.value,
    leverage,
    orderType: d.orderType,
  };
  if (limitPrice) order.limitPrice = limitPrice;
  if (stopLoss) order.stopLoss = stopLoss;
  if (takeProfit) order.takeProfit = takeProfit;
  return { order, problems };
}

export type Basis = "market" | "limit" | "higher";

/** The reference price of the estimate, the expected entry and what the hint calls it. */
export function reference(
  d: OrderDraft,
  simulatorPrice: string | null,
): { price: string | null; entry: string | null; basis: Basis | null } {
  if (d.orderType === "market")
    return { price: simulatorPrice, entry: simulatorPrice, basis: "market" };
  const limit = readAmount(d.limitPrice);
  if (!("value" in limit)) return { price: null, entry: simulatorPrice, basis: null };
  const l = limit.value;
  if (simulatorPrice === null) return { price: l, entry: l, basis: "limit" };
  if (d.side === "long") {
    const entry = new Big(l).lt(simulatorPrice) ? l : simulatorPrice;
    return { price: l, entry, basis: "limit" };
  }
  const higher = new Big(l).gt(simulatorPrice) ? l : simulatorPrice;
  return { price: higher, entry: higher, basis: higher === l ? "limit" : "higher" };
}

export function estimated(d: OrderDraft, simulatorPrice: string | null): string | null {
  const q = readAmount(d.quantity);
  const { price } = reference(d, simulatorPrice);
  return "value" in q && price !== null ? estimate(q.value, price) : null;
}

export function limitHint(d: OrderDraft, simulatorPrice: string | null): string {
  if (d.orderType === "market") return "Pour un ordre limite seulement.";
  const limit = readAmount(d.limitPrice);
  if ("value" in limit && simulatorPrice !== null) {
    if (d.side === "long" && new Big(limit.value).gte(simulatorPrice))
      return "Au niveau ou au-dessus du prix du simulateur : l'ordre part tout de suite, à ce prix.";
    if (d.side === "short" && new Big(limit.value).lte(simulatorPrice))
      return "Au niveau ou au-dessous du prix du simulateur : l'ordre part tout de suite, à ce prix.";
  }
  return "L'ordre attend que le prix l'atteigne.";
}
