import { useState } from "react";
import { errorText } from "../foundation/errorText";
import { parisAt } from "./amounts";
import type { ExecutionCalls, Sent } from "./executionCalls";
import type { OrderResult } from "./executionReaders";

const TITLES = {
  confirmed: "Ordre confirmé",
  refused: "Ordre refusé",
  not_placed: "Ordre non passé",
  unknown: "Résultat inconnu",
} as const;

/** The outcome of one send: an answer's card, an unknown outcome, or the refusal of the request. */
export function SentCard({
  sent,
  calls,
  onReread,
}: {
  sent: Sent;
  calls: ExecutionCalls;
  onReread: () => void;
}) {
  if (sent.kind === "answer")
    return <ResultCard result={sent.result} calls={calls} onReread={onReread} />;
  if (sent.kind === "unknown")
    return (
      <ResultCard
        result={{
          status: "unknown",
          orderId: null,
          message: `${sent.message} L'ordre a pu partir : relis le compte avant d'en envoyer un autre.`,
          refusals: [],
        }}
        calls={calls}
        onReread={onReread}
      />
    );
  return <p role="alert">Ordre non envoyé {errorText(sent.error)}</p>;
}

export function ResultCard({
  result,
  calls,
  onReread,
}: {
  result: OrderResult;
  calls: ExecutionCalls;
  onReread: () => void;
}) {
  const [reading, setReading] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const reread = async () => {
    setReading(true);
    try {
      const a = await calls.reconcile();
      const n = a.positions.length;
      const o = a.openOrders.length;
      setNote(
        `Compte relu à ${parisAt(a.readAtMs)} : ${n} position${n > 1 ? "s" : ""}, ${o} ${o > 1 ? "ordres ouverts" : "ordre ouvert"}.`,
      );
    } catch (e) {
      setNote(errorText(e));
    } finally {
      setReading(false);
      onReread();
    }
  };
  return (
    <div className={`cx-result cx-result--${result.status}`} role="status">
      <h4>
        {TITLES[result.status]}
        {result.orderId ? ` · ordre ${result.orderId}` : ""}
      </h4>
      <p>{result.message}</p>
      {result.refusals.length > 0 && (
        <div>
          <h5>Raisons du refus</h5>
          <ul>
            {result.refusals.map((r) => (
              <li key={r.code + r.message}>
                {r.message} <code>{r.code}</code>
              </li>
            ))}
          </ul>
        </div>
      )}
      {result.status === "unknown" && (
        <>
          <p>L'ordre n'est jamais renvoyé : relis le compte pour savoir s'il a été exécuté.</p>
          <button type="button" onClick={reread} disabled={reading}>
            {reading ? "Lecture…" : "Vérifier le compte"}
          </button>
          {note && <p>{note}</p>}
        </>
      )}
    </div>
  );
}
