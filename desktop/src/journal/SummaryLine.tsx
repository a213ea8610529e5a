import { counted, drawdown, meanR, tone, totalR, winRate } from "./journalFigures";
import type { JournalSummary } from "./journalRecords";
import { Skeleton } from "./journalSkeleton";

function Figure({
  label,
  text,
  value,
  digits,
}: {
  label: string;
  text: string;
  value: number | null;
  digits: number;
}) {
  const t = value === null ? null : tone(value, digits);
  return (
    <span className="journal-summary__figure">
      {label} <strong className={t ? `journal-tone--${t}` : undefined}>{text}</strong>
    </span>
  );
}

/** The figures of a view, as the service computed them. */
export function SummaryBlock({
  summary,
  arrivedMs,
}: {
  summary: JournalSummary;
  arrivedMs: number | null;
}) {
  const s = summary;
  const time =
    arrivedMs === null
      ? ""
      : ` · à ${new Intl.DateTimeFormat("fr-FR", { hour: "2-digit", minute: "2-digit" }).format(new Date(arrivedMs))}`;
  return (
    <div className="journal-summary">
      <p className="journal-summary__line">
        <span>{counted(s.entries, "entrée")}</span>
        {s.trades > 0 && <span>{counted(s.trades, "trade")}</span>}
        {s.trades > 0 && s.withR > 0 && (
          <>
            <span>
              {s.withoutR > 0 && (
                <span className="journal-summary__label">
                  sur {counted(s.withR, "trade")} avec R :{" "}
                </span>
              )}
              {winRate(s.winRatePct)} gagnants
            </span>
            <Figure
              label="R moyen (avant frais)"
              text={meanR(s.meanR)}
              value={s.meanR}
              digits={2}
            />
            <Figure
              label="R total (avant frais)"
              text={totalR(s.totalR)}
              value={s.totalR}
              digits={1}
            />
            <span>
              drawdown max <strong>{drawdown(s.maxDrawdownR)}</strong>
            </span>
          </>
        )}
      </p>
      <p className="journal-summary__notes">
        {s.lowSample && s.trades > 0 && (
          <span
            title={`${counted(s.withR, "trade")} avec un R, sous le seuil de ${s.threshold} : trop peu pour conclure quoi que ce soit.`}
          >
            ⚠ échantillon faible
          </span>
        )}
        {s.withoutR > 0 && (
          <span>
            {counted(s.withoutR, "trade")} sans R {s.withoutR > 1 ? "exclus" : "exclu"}
          </span>
        )}
        {s.rNet.count > 0 && (
          <span>
            Après frais : R moyen {meanR(s.rNet.meanR)} sur {counted(s.rNet.count, "trade")}
          </span>
        )}
        <span title="Les chiffres de ce résumé sont calculés par le code du moteur sur les entrées de la vue, jamais par l'IA.">
          Calculé par le code{time}
        </span>
      </p>
    </div>
  );
}

export function SummaryLine({
  summary,
  arrivedMs,
  error,
  onRetry,
}: {
  summary: JournalSummary | null;
  arrivedMs: number | null;
  error: string | null;
  onRetry: () => void;
}) {
  if (error)
    return (
      <div className="journal-summary journal-summary--error" role="alert">
        {error}{" "}
        <button type="button" className="journal-link" onClick={onRetry}>
          Réessayer
        </button>
      </div>
    );
  if (!summary) return <Skeleton />;
  return <SummaryBlock summary={summary} arrivedMs={arrivedMs} />;
}
