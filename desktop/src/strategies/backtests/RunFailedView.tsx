import { runSettingsLine } from "./RunProgressView";
import type { RunSummary } from "./runRecords";
import { NOT_DONE, periodLabel } from "./runTexts";

type Props = { run: RunSummary; shared: ReadonlySet<number>; onRelaunch: () => void };

/** A run that failed, or finished without a result. */
export function RunFailedView({ run, shared, onRelaunch }: Props) {
  return (
    <section className="run-failed" aria-labelledby={`failed-${run.runId}`}>
      <h2 id={`failed-${run.runId}`}>Backtest interrompu · {periodLabel(run.request.years)}</h2>
      <p className="run-settings">{runSettingsLine(run, shared)}</p>
      <p className="run-failed__error">{run.error || NOT_DONE}</p>
      <button type="button" className="kit-button" onClick={onRelaunch}>
        Relancer avec ces réglages
      </button>
    </section>
  );
}
