import { FoldableSection } from "../../kit/FoldableSection";
import { basisPoints, latency } from "./liveFormat";
import { LATENCY_STEPS, type LatencyStat, type LiveRun, TOUCH_STEPS } from "./liveRecords";

const stepLabel: Record<string, string> = {
  candles: "Bougies lues",
  feed: "Prix reçu",
  decision: "Décision",
  execution: "Exécution",
  confirmation: "Confirmation",
};

function LatencyRow({ label, stat }: { label: string; stat: LatencyStat | null }) {
  if (stat === null) return null;
  return (
    <div>
      <dt>{label}</dt>
      <dd className="figure">
        {latency(stat.median)}{" "}
        <span className="live-hint">
          p90 {latency(stat.p90)} · max {latency(stat.max)} · {stat.count} mesure
          {stat.count > 1 ? "s" : ""}
        </span>
      </dd>
    </div>
  );
}

export function RunDetails({ run, onOpenRules }: { run: LiveRun; onOpenRules: () => void }) {
  const counts = run.counts;
  const figures = run.figures;
  const touches = (counts?.touches ?? 0) > 0;
  const gap = figures?.priceGap ?? null;
  const onTouch = run.trades.some((t) => t.triggerLevel !== null);
  return (
    <FoldableSection
      title="Détails du direct"
      meta="décisions · latence et prix · différences avec le backtest"
      defaultOpen={false}
      level={3}
    >
      {counts ? (
        <dl className="live-details">
          <div>
            <dt>Clôtures décidées</dt>
            <dd className="figure">
              {counts.closes}{" "}
              <span className="live-hint">
                {counts.missed} manquée{counts.missed > 1 ? "s" : ""}, jamais décidée
                {counts.missed > 1 ? "s" : ""} après coup
              </span>
            </dd>
          </div>
          <div>
            <dt>Signaux · entrées · sorties</dt>
            <dd className="figure">
              {counts.signals} · {counts.entries} · {counts.exits}
            </dd>
          </div>
          {counts.armed > 0 ? (
            <div>
              <dt>Armée · niveau atteint</dt>
              <dd className="figure">
                {counts.armed} · {counts.touches}
              </dd>
            </div>
          ) : null}
          {Object.entries(figures?.skipped ?? {}).map(([reason, n]) => (
            <div key={reason}>
              <dt>Non pris : {reason}</dt>
              <dd className="figure">{n}</dd>
            </div>
          ))}
        </dl>
      ) : null}
      {figures ? (
        <>
          <h4 className="live-block__title">Latence et prix</h4>
          <dl className="live-details">
            {LATENCY_STEPS.map((step) => (
              <LatencyRow
                key={step}
                label={step === "total" ? "Clôture → ordre confirmé" : (stepLabel[step] ?? step)}
                stat={figures.latency[step]}
              />
            ))}
            {gap ? (
              <div>
                <dt>
                  {onTouch ? "Écart avec le prix du backtest" : "Écart avec l'ouverture suivante"}
                </dt>
                <dd className="figure">
                  {basisPoints(gap.medianBps)}{" "}
                  <span className="live-hint">
                    médiane sur {gap.count} ordre{gap.count > 1 ? "s" : ""} · le backtest en suppose{" "}
                    {basisPoints(figures.slippageBps)}
                  </span>
                </dd>
              </div>
            ) : null}
          </dl>
          {touches && figures.touchLatency ? (
            <>
              <h4 className="live-block__title">Au franchissement</h4>
              <dl className="live-details">
                {TOUCH_STEPS.map((step) => (
                  <LatencyRow
                    key={step}
                    label={
                      step === "total"
                        ? "Niveau atteint → ordre confirmé"
                        : (stepLabel[step] ?? step)
                    }
                    stat={figures.touchLatency?.[step] ?? null}
                  />
                ))}
              </dl>
            </>
          ) : null}
        </>
      ) : null}
      {run.notes.length > 0 ? (
        <>
          <h4 className="live-block__title">Différences avec le backtest</h4>
          <ul className="live-notes">
            {run.notes.map((n) => (
              <li key={n}>{n}</li>
            ))}
          </ul>
        </>
      ) : null}
      <button type="button" className="kit-link-button" onClick={onOpenRules}>
        Voir ses règles
      </button>
    </FoldableSection>
  );
}
