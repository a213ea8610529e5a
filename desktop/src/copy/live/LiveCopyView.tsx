import { useEffect, useState } from "react";
import { apiClient } from "../../foundation/service";
import { dayMonthYear, hourMinute } from "../../kit/formats/dayTime";
import { type ExportKind, olderEvents } from "./liveCalls";
import { frenchSigned, signedPercent } from "./liveForm";
import {
  ACTION_LABELS,
  type LiveCopy,
  type LiveEvent,
  type LiveOrder,
  mergeEvents,
  ORDER_STATUS_LABELS,
  STOP_LABELS,
} from "./liveRecords";

type Props = {
  copy: LiveCopy;
  busy: string | null;
  onPause: (pause: boolean) => void;
  onStop: () => void;
  onExport: (kind: ExportKind) => void;
};

const KIND_LABELS: Record<string, string> = {
  take_up: "Reprise",
  resync: "Remise en ligne",
  return: "Retour",
  closed_outside: "Stop touché",
  start: "Départ",
  stop: "Arrêt",
  note: "Note",
};

const at = (ms: number) => `${dayMonthYear(ms)} à ${hourMinute(ms)}`;

function orderText(o: LiveOrder): string {
  const amount =
    o.percent !== null && (o.action === "reduce" || o.action === "close")
      ? `${o.percent} %`
      : (o.quantity ?? "");
  const price = o.price ? ` à ${frenchSigned(o.price)}` : "";
  const status = o.status === "confirmed" ? "" : ` · ${ORDER_STATUS_LABELS[o.status]}`;
  return `${ACTION_LABELS[o.action]} ${amount}${price}${status}`;
}

export function traderCell(e: LiveEvent): string {
  if (e.kind === "start" || e.kind === "stop" || e.kind === "note") return e.note ?? "";
  const size = e.trader?.positionAfter ?? null;
  if (e.kind === "take_up" || e.kind === "return")
    return `Position ${size === null ? "—" : frenchSigned(String(size))}`;
  if (e.kind === "resync")
    return `Position relue ${size === null ? "—" : frenchSigned(String(size))}`;
  if (!e.trader?.side) return "—";
  return `${e.trader.side === "buy" ? "Achat" : "Vente"} ${frenchSigned(e.trader.size ?? "")} à ${frenchSigned(e.trader.price ?? "")}`;
}

export function copyCell(e: LiveEvent): string {
  if (e.kind === "start" || e.kind === "note" || (e.kind === "stop" && e.orders.length === 0))
    return "";
  const parts = e.orders.map(orderText);
  if (e.skip) parts.push(e.skip.code === "in_line" ? "déjà en ligne" : e.skip.message);
  else if (parts.length === 0 && e.note) parts.push(e.note);
  return parts.length ? parts.join(" · ") : "—";
}

function delay(ms: number | null): string {
  if (ms === null) return "";
  if (ms < 1000) return `${Math.round(ms)} ms`;
  if (ms < 10_000) return `${(ms / 1000).toFixed(2).replace(".", ",")} s`;
  return `${Math.round(ms / 1000)} s`;
}

export function LiveCopyView({ copy, busy, onPause, onStop, onExport }: Props) {
  const [extra, setExtra] = useState<LiveEvent[]>([]);
  const [next, setNext] = useState<number | null>(null);
  const [loading, setLoading] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: another copy starts over
  useEffect(() => {
    setExtra([]);
    setNext(null);
  }, [copy.id]);
  const events = mergeEvents(copy.events, extra);
  const oldest = events.at(-1)?.seq ?? null;
  const showMore = next !== null || (extra.length === 0 && copy.events.length >= 100);
  const loadMore = async () => {
    setLoading(true);
    setFailure(null);
    try {
      const before = next ?? oldest;
      if (before === null) return;
      const page = await olderEvents(apiClient, copy.id, before);
      setExtra((x) => mergeEvents(x, page.events));
      setNext(page.next);
    } catch (e) {
      setFailure(e instanceof Error ? e.message : "Le service de copie ne répond pas.");
    } finally {
      setLoading(false);
    }
  };
  const f = copy.figures;
  const running = copy.status === "running";
  return (
    <section className="copy-live__copy" aria-label="Copie en direct">
      <header>
        <h3>
          Copie en direct{" "}
          <span className="copy-live__badge">
            {copy.pausedMs !== null ? "en pause" : running ? "en cours" : "arrêtée"}
          </span>
        </h3>
        <p>
          {copy.connectorLabel} · depuis le {at(copy.startedMs)}
          {copy.stoppedMs !== null ? ` · arrêtée le ${at(copy.stoppedMs)}` : ""}
        </p>
        {copy.pausedMs !== null ? (
          <p className="copy-help">
            En pause depuis le {at(copy.pausedMs)} : la copie n'ouvre et ne renforce rien ; elle
            suit ses réductions et ses sorties.
          </p>
        ) : null}
        {copy.stop ? (
          <p
            className={copy.stop.kind === "user" ? "copy-help" : "copy-error"}
            role={copy.stop.kind === "user" ? undefined : "alert"}
          >
            Arrêt ({STOP_LABELS[copy.stop.kind]}) : {copy.stop.message}
          </p>
        ) : null}
        {running ? (
          <div className="copy-live__actions">
            <button
              type="button"
              className="kit-button"
              disabled={busy !== null}
              onClick={() => onPause(copy.pausedMs === null)}
            >
              {copy.pausedMs === null
                ? busy === "Mise en pause…"
                  ? busy
                  : "Mettre en pause"
                : busy === "Reprise…"
                  ? busy
                  : "Reprendre"}
            </button>
            <button
              type="button"
              className="kit-button kit-button--danger"
              disabled={busy !== null}
              onClick={onStop}
            >
              Arrêter la copie
            </button>
          </div>
        ) : null}
      </header>
      <dl className="copy-live__headline">
        <div>
          <dt>Trader · depuis le départ</dt>
          <dd>{f.traderReturnPct === null ? "—" : signedPercent(f.traderReturnPct)}</dd>
        </div>
        <div>
          <dt>Copie</dt>
          <dd>
            {signedPercent(f.returnPct)} · {frenchSigned(f.capital)} → {frenchSigned(f.equity)}
          </dd>
        </div>
        <div>
          <dt>Écart</dt>
          <dd>
            {f.gapPoints === null ? "—" : `${frenchSigned(f.gapPoints.toFixed(2))} pts`} · frais{" "}
            {frenchSigned(f.fees)}
          </dd>
        </div>
      </dl>
      <h4>Positions</h4>
      {copy.positions.length === 0 ? (
        <p className="copy-help">Aucune position ouverte, ni chez lui ni dans la copie.</p>
      ) : (
        <table className="copy-live__table">
          <thead>
            <tr>
              <th>Marché</th>
              <th>Trader</th>
              <th>Copie</th>
              <th>État</th>
            </tr>
          </thead>
          <tbody>
            {copy.positions.map((p) => (
              <tr key={p.market}>
                <td>{p.market}</td>
                <td>
                  {p.traderSize === null
                    ? ""
                    : frenchSigned(String(Number(p.traderSize.toPrecision(8))))}
                </td>
                <td>{p.copySize === null ? "" : frenchSigned(p.copySize)}</td>
                <td title={p.setAside ?? undefined}>
                  {p.excluded ? "exclu" : p.setAside ? "laissé de côté" : ""}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <h4>Exécutions</h4>
      {events.length === 0 ? (
        <p className="copy-help">Rien encore : la copie attend sa prochaine exécution.</p>
      ) : (
        <table className="copy-live__table copy-live__events">
          <thead>
            <tr>
              <th>Heure</th>
              <th>Marché</th>
              <th>Trader</th>
              <th>Copie</th>
              <th>Délai</th>
            </tr>
          </thead>
          <tbody>
            {events.map((e) => (
              <tr
                key={e.seq}
                className={
                  e.orders.some((o) => o.status !== "confirmed") ? "is-flagged" : undefined
                }
              >
                <td>{hourMinute(e.atMs)}</td>
                <td>{e.market ?? KIND_LABELS[e.kind] ?? ""}</td>
                <td>{traderCell(e)}</td>
                <td>{copyCell(e)}</td>
                <td>{delay(e.totalMs)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {failure ? <p className="copy-error">{failure}</p> : null}
      {showMore ? (
        <button
          type="button"
          className="kit-button"
          disabled={loading}
          onClick={() => void loadMore()}
        >
          {loading ? "Lecture…" : "Plus anciennes"}
        </button>
      ) : null}
      <div className="copy-live__actions">
        <button
          type="button"
          className="kit-button"
          disabled={busy !== null}
          onClick={() => onExport("journal")}
        >
          Journal (CSV)
        </button>
        <button
          type="button"
          className="kit-button"
          disabled={busy !== null}
          onClick={() => onExport("positions")}
        >
          Positions (CSV)
        </button>
      </div>
      {copy.notes.map((n) => (
        <p key={n} className="copy-help">
          {n}
        </p>
      ))}
    </section>
  );
}
