import { clock, signedPct } from "./routineFormats";
import type { WatchAlert, WatchMarket } from "./routineRecords";

/** How far a market is along its threshold, 0 to 1 and beyond, or null when not measured. */
export function thresholdShare(value: string | null | undefined, threshold: number | undefined) {
  if (value === null || value === undefined || !threshold) return null;
  const n = Math.abs(Number(value));
  return Number.isFinite(n) ? n / threshold : null;
}

const shareText = (share: number) =>
  `${Math.round(share * 100).toLocaleString("fr-FR")}\u00a0% du seuil`;

function Gauge({ share, label }: { share: number; label: string }) {
  return (
    <meter
      className="routines-gauge"
      min={0}
      max={1}
      low={0.5}
      high={0.9999}
      optimum={0}
      value={Math.min(1, share)}
      aria-label={label}
    />
  );
}

function MarketLine({ alert, market }: { alert: WatchAlert; market: WatchMarket }) {
  if (alert.kind === "level")
    return (
      <li>
        <strong>{market.asset}</strong>{" "}
        {(market.levels ?? []).map((l) => `${l.label} ${signedPct(l.distancePct)}`).join(" · ") ||
          "—"}
      </li>
    );
  const value = alert.kind === "move" ? market.changePct : market.fundingPct;
  const share = thresholdShare(value, market.thresholdPct);
  return (
    <li className={market.beyond ? "beyond" : ""}>
      <strong>{market.asset}</strong>{" "}
      {alert.kind === "move" ? signedPct(value) : `${signedPct(value)} par heure`}
      {share !== null && (
        <>
          {" "}
          <Gauge share={share} label={`${market.asset} : ${shareText(share)}`} /> {shareText(share)}
        </>
      )}
    </li>
  );
}

/** "Ce que surveillent tes alertes": each alert's markets against its threshold, now. */
export function AlertWatch({ alerts, now }: { alerts: readonly WatchAlert[]; now: number }) {
  if (alerts.length === 0) return null;
  return (
    <section aria-label="Ce que surveillent tes alertes">
      <h2>Ce que surveillent tes alertes</h2>
      {alerts.map((a) => (
        <div key={a.routineId} className="routines-watch">
          <h3>{a.name}</h3>
          {!a.enabled ? (
            <p>Ne surveille rien tant qu'elle est en pause.</p>
          ) : a.markets.length === 0 ? (
            <p>Pas encore mesurée : le service relève ses marchés chaque minute.</p>
          ) : (
            <ul>
              {a.markets.map((m) => (
                <MarketLine key={m.asset} alert={a} market={m} />
              ))}
            </ul>
          )}
          {a.enabled && a.pauseUntilMs !== null && a.pauseUntilMs > now && (
            <p>
              Pendant la pause, aucun marché ne part ; un marché encore au-delà du seuil à{" "}
              {clock(a.pauseUntilMs)} partira alors.
            </p>
          )}
          {a.lastFiredMs !== null && (
            <p className="routines-hint">déclenchée à {clock(a.lastFiredMs)}</p>
          )}
        </div>
      ))}
    </section>
  );
}
