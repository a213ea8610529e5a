import { fixed } from "../../kit/formats/numberFormats";
import { ProgressPanel } from "../../kit/ProgressPanel";
import { PHASES } from "./backtestConstants";
import type { RunSummary } from "./runRecords";
import { capitalText, launchedText, periodLabel, verificationText } from "./runTexts";

/** The phase of the list that the engine's text names, else the text itself. */
export function matchedPhase(text: string): string {
  return PHASES.find((phase) => text.includes(phase)) ?? text;
}

export function stepText(progress: RunSummary["progress"]): string | null {
  if (!progress || progress.kept <= 0) return null;
  return progress.phase.includes("Funding")
    ? `${fixed(progress.kept)} entrées de funding gardées`
    : `${fixed(progress.kept)} bougies gardées`;
}

/** "v2 · capital fictif 10 000 USDC · vérification 33 % · lancé le 05/03/2027 à 14:07" */
export function runSettingsLine(run: RunSummary, shared: ReadonlySet<number>): string {
  return `v${run.version} · capital fictif ${capitalText(run.request.capital)} USDC · ${verificationText(run.request.verificationPct)} · ${launchedText(run.createdAt, shared)}`;
}

export function RunProgressView({ run, shared }: { run: RunSummary; shared: ReadonlySet<number> }) {
  const progress = run.progress;
  return (
    <section className="run-progress">
      <ProgressPanel
        title={`Backtest en cours · ${periodLabel(run.request.years)}`}
        phases={PHASES}
        phase={progress ? matchedPhase(progress.phase) : null}
        step={stepText(progress)}
        share={progress?.share ?? null}
        startedAt={run.createdAt}
      />
      <p className="run-settings">{runSettingsLine(run, shared)}</p>
    </section>
  );
}
