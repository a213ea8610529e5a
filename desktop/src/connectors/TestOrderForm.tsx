import Big from "big.js";
import { useEffect, useRef, useState } from "react";
import { isPlainObject } from "../foundation/readers";
import { showDecimal } from "./amounts";
import type { ExecutionCalls, Sent } from "./executionCalls";
import type { Limits, SimulatorAccount } from "./executionReaders";
import { SentCard } from "./OrderResultCard";
import {
  estimated,
  FIELD_ORDER,
  initialDraft,
  limitHint,
  type OrderDraft,
  type OrderField,
  reference,
  validateDraft,
} from "./orderForm";

type Props = {
  calls: ExecutionCalls;
  limits: Limits;
  account: SimulatorAccount | null;
  connected: boolean;
  stopActive: boolean;
  pending: readonly string[];
  onSent: () => void;
};

const FIELDS: OrderField[] = [
  "market",
  "quantity",
  "leverage",
  "limitPrice",
  "stopLoss",
  "takeProfit",
];

export function TestOrderForm({
  calls,
  limits,
  account,
  connected,
  stopActive,
  pending,
  onSent,
}: Props) {
  const [draft, setDraft] = useState<OrderDraft>(() => initialDraft(limits));
  const [tried, setTried] = useState(false);
  const [cleared, setCleared] = useState<Set<OrderField>>(new Set());
  const [serverIssues, setServerIssues] = useState<Partial<Record<OrderField, string>>>({});
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState<Sent | null>(null);
  const [otherIssues, setOtherIssues] = useState<string | null>(null);
  const refs = useRef<Partial<Record<OrderField, HTMLInputElement | HTMLSelectElement | null>>>({});
  const sequence = useRef(0);

  useEffect(() => {
    if (!limits.allowedMarkets.includes(draft.market))
      setDraft((d) => ({ ...d, market: limits.allowedMarkets[0] ?? "" }));
  }, [limits.allowedMarkets, draft.market]);

  const { problems } = validateDraft(draft, limits);
  const shown = (f: OrderField) =>
    serverIssues[f] ?? (tried && !cleared.has(f) ? problems[f] : undefined);
  const edit = (f: keyof OrderDraft, value: string) => {
    setDraft({ ...draft, [f]: value });
    setCleared(new Set(cleared).add(f as OrderField));
    setServerIssues({ ...serverIssues, [f]: undefined });
  };
  const price = account?.prices[draft.market] ?? null;
  const ref = reference(draft, price);
  const amount = estimated(draft, price);
  const currency = account?.currency ?? "USDT";
  const over = amount !== null && new Big(amount).gt(limits.maxOrderNotional);
  const basis =
    ref.basis === "market"
      ? "prix du simulateur"
      : ref.basis === "higher"
        ? "prix du simulateur, plus haut que ta limite"
        : "prix limite";

  const submit = async () => {
    if (sending) return;
    setTried(true);
    setCleared(new Set());
    setServerIssues({});
    const { order, problems: found } = validateDraft(draft, limits);
    if (!order) {
      const first = FIELD_ORDER.find((f) => found[f]);
      if (first) refs.current[first]?.focus();
      return;
    }
    const mine = ++sequence.current;
    setSending(true);
    const result = await calls.placeOrder(order);
    setSending(false);
    onSent();
    if (mine !== sequence.current) return;
    if (result.kind === "refused") {
      const issues: Partial<Record<OrderField, string>> = {};
      const rest: string[] = [];
      const body = result.error.body;
      if (isPlainObject(body) && Array.isArray(body.issues)) {
        for (const issue of body.issues) {
          if (!isPlainObject(issue) || typeof issue.message !== "string") continue;
          const head = String(issue.path ?? "").split(/[./[]/)[0] as OrderField;
          if (FIELDS.includes(head) && !issues[head]) issues[head] = issue.message;
          else rest.push(issue.message);
        }
      }
      setServerIssues(issues);
      const first = FIELDS.find((f) => issues[f]);
      if (first) refs.current[first]?.focus();
      setOtherIssues(`${result.error.message}${rest.length ? ` ${rest.join(" ")}` : ""}`);
      setSent(Object.keys(issues).length > 0 ? null : result);
      return;
    }
    setOtherIssues(null);
    setSent(result);
  };

  const fieldError = (f: OrderField) => {
    const m = shown(f);
    return m ? (
      <span className="cx-error" id={`cx-${f}-error`}>
        {m}
      </span>
    ) : null;
  };
  const described = (f: OrderField) => (shown(f) ? `cx-${f}-error` : undefined);

  return (
    <section className="cx-card" aria-labelledby="cx-order-title">
      <h3 id="cx-order-title">Ordre de test</h3>
      <p>Vers le simulateur seulement, avec de l'argent fictif.</p>
      <form
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        {limits.allowedMarkets.length === 0 && (
          <p className="cx-error">Aucun marché autorisé : ajoutes-en un dans les garde-fous.</p>
        )}
        <label className="cx-field">
          Marché
          <select
            ref={(el) => {
              refs.current.market = el;
            }}
            value={draft.market}
            onChange={(e) => edit("market", e.target.value)}
          >
            {limits.allowedMarkets.map((m) => (
              <option key={m}>{m}</option>
            ))}
          </select>
          <span className="cx-hint">
            {price
              ? `Prix du simulateur : ${showDecimal(price)}`
              : "Les marchés autorisés par tes garde-fous."}
          </span>
          {fieldError("market")}
        </label>
        <label className="cx-field">
          Sens
          <select value={draft.side} onChange={(e) => edit("side", e.target.value)}>
            <option value="long">Achat · long</option>
            <option value="short">Vente · short</option>
          </select>
        </label>
        <label className="cx-field">
          Quantité
          <input
            ref={(el) => {
              refs.current.quantity = el;
            }}
            inputMode="decimal"
            value={draft.quantity}
            aria-invalid={shown("quantity") ? true : undefined}
            aria-describedby={described("quantity")}
            onChange={(e) => edit("quantity", e.target.value)}
          />
          <span className="cx-hint">En unités de {draft.market || "l'actif"}</span>
          {fieldError("quantity")}
        </label>
        <label className="cx-field">
          Levier (×)
          <input
            ref={(el) => {
              refs.current.leverage = el;
            }}
            inputMode="numeric"
            value={draft.leverage}
            aria-invalid={shown("leverage") ? true : undefined}
            aria-describedby={described("leverage")}
            onChange={(e) => edit("leverage", e.target.value)}
          />
          <span className="cx-hint">De 1 à {limits.maxLeverage}.</span>
          {fieldError("leverage")}
        </label>
        <label className="cx-field">
          Type
          <select value={draft.orderType} onChange={(e) => edit("orderType", e.target.value)}>
            <option value="market">Au marché</option>
            <option value="limit">Limite</option>
          </select>
        </label>
        <label className="cx-field">
          Prix limite
          <input
            ref={(el) => {
              refs.current.limitPrice = el;
            }}
            inputMode="decimal"
            disabled={draft.orderType !== "limit"}
            value={draft.limitPrice}
            aria-invalid={shown("limitPrice") ? true : undefined}
            aria-describedby={described("limitPrice")}
            onChange={(e) => edit("limitPrice", e.target.value)}
          />
          <span className="cx-hint">{limitHint(draft, price)}</span>
          {fieldError("limitPrice")}
        </label>
        <label className="cx-field">
          {limits.requireStopLoss ? "Stop (obligatoire)" : "Stop (facultatif)"}
          <input
            ref={(el) => {
              refs.current.stopLoss = el;
            }}
            inputMode="decimal"
            value={draft.stopLoss}
            aria-invalid={shown("stopLoss") ? true : undefined}
            aria-describedby={described("stopLoss")}
            onChange={(e) => edit("stopLoss", e.target.value)}
          />
          <span className="cx-hint">
            {draft.side === "long"
              ? "Sous le prix d'entrée pour un long"
              : "Au-dessus du prix d'entrée pour un short"}
            {ref.entry ? ` (${showDecimal(ref.entry)})` : ""}.
          </span>
          {fieldError("stopLoss")}
        </label>
        <label className="cx-field">
          Objectif (facultatif)
          <input
            ref={(el) => {
              refs.current.takeProfit = el;
            }}
            inputMode="decimal"
            value={draft.takeProfit}
            aria-invalid={shown("takeProfit") ? true : undefined}
            aria-describedby={described("takeProfit")}
            onChange={(e) => edit("takeProfit", e.target.value)}
          />
          <span className="cx-hint">De l'autre côté du prix, à l'opposé du stop.</span>
          {fieldError("takeProfit")}
        </label>
        <div className="cx-field">
          Montant engagé estimé
          <strong>{amount !== null ? `≈ ${showDecimal(amount)} ${currency}` : "—"}</strong>
          <span className={over ? "cx-warn" : "cx-hint"}>
            {amount === null
              ? connected
                ? "Quantité × prix, une fois les deux connus."
                : "Connu une fois le simulateur connecté."
              : over
                ? `Au-dessus de ton plafond par ordre (${showDecimal(limits.maxOrderNotional)} ${currency}) : le moteur le refusera.`
                : `Quantité × ${basis} ; plafond par ordre ${showDecimal(limits.maxOrderNotional)} ${currency}.`}
          </span>
        </div>
        <button type="submit" disabled={!connected || sending}>
          {sending ? "Envoi…" : "Envoyer l'ordre de test"}
        </button>
        {!connected && <p className="cx-hint">Connecte d'abord le simulateur.</p>}
        {stopActive && (
          <p className="cx-warn">Arrêt actif : le moteur refusera tout nouvel ordre.</p>
        )}
        {pending.includes(draft.market) && (
          <p className="cx-warn">
            Résultat inconnu sur {draft.market} : relis le compte avant un nouvel ordre sur ce
            marché.
          </p>
        )}
      </form>
      {otherIssues && !sent && <p role="alert">Ordre non envoyé {otherIssues}</p>}
      {sent && <SentCard sent={sent} calls={calls} onReread={onSent} />}
    </section>
  );
}
