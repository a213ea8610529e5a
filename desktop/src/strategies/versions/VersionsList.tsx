import { dayMonthYear } from "../../kit/formats/dayTime";
import type { RunSummary } from "../backtests/runRecords";
import type { VersionInfo } from "../strategyRecords";

type Props = {
  versions: readonly VersionInfo[];
  latest: number;
  runs: readonly RunSummary[];
  onShow: (version: number) => void;
};

function fingerprintText(fingerprint: string | null): string {
  if (fingerprint === null || fingerprint === "") return "pas encore d'empreinte";
  return fingerprint.length > 12
    ? `empreinte ${fingerprint.slice(0, 12)}…`
    : `empreinte ${fingerprint}`;
}

function VersionFacts({
  version,
  latest,
  backtests,
}: {
  version: VersionInfo;
  latest: number;
  backtests: number;
}) {
  return (
    <>
      <span
        className="strategy-versions__number"
        title={version.version === latest ? "La dernière version" : undefined}
      >
        v{version.version}
      </span>
      <span className="strategy-versions__note">
        {version.changeNote !== "" ? version.changeNote : "Sans note de changement."}
      </span>
      <span className="strategy-versions__facts">
        <span>
          {version.status === "locked" && version.lockedAt !== null
            ? `figée le ${dayMonthYear(version.lockedAt)}`
            : `brouillon, modifiée le ${dayMonthYear(version.updatedAt)}`}
        </span>
        <span>
          {backtests === 0 ? "aucun backtest" : `${backtests} backtest${backtests > 1 ? "s" : ""}`}
        </span>
        <span className="figure" title={version.fingerprint ?? undefined}>
          {fingerprintText(version.fingerprint)}
        </span>
      </span>
    </>
  );
}

/** The versions, latest first; with several, each row shows that version's rules. */
export function VersionsList({ versions, latest, runs, onShow }: Props) {
  return (
    <section className="strategy-versions" aria-labelledby="strategy-versions-title">
      <h3
        id="strategy-versions-title"
        title="Une version figée ne change plus : chaque modification validée en crée une nouvelle. Les backtests et les directs portent sur une version précise."
      >
        Les versions · {versions.length}
      </h3>
      {versions.length === 0 ? <p className="strategies-empty">Aucune version.</p> : null}
      <ul className="strategy-versions__rows">
        {versions.map((version) => {
          const backtests = runs.filter((run) => run.version === version.version).length;
          const facts = <VersionFacts version={version} latest={latest} backtests={backtests} />;
          return (
            <li key={version.version} className="strategy-versions__row">
              {versions.length > 1 ? (
                <button
                  type="button"
                  className="strategy-versions__show"
                  onClick={() => onShow(version.version)}
                >
                  {facts}
                </button>
              ) : (
                <div className="strategy-versions__show">{facts}</div>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
